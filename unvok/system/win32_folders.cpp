#include "system/win32_folders.h"

namespace unvok::win32 {

namespace {

// The upper case of an ASCII letter; every other character unchanged.
wchar_t upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 0x20) : c; }

bool same_letters(const wchar_t* a, std::size_t length, const char* word) {
  std::size_t i = 0;
  for (; i < length && word[i] != '\0'; ++i) {
    if (upper(a[i]) != static_cast<wchar_t>(word[i])) return false;
  }
  return i == length && word[i] == '\0';
}

bool same_text(const wchar_t* a, const wchar_t* b, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// The level that begins at at and ends at the next separator or the end.
Level level_at(const wchar_t* at) {
  std::size_t length = 0;
  while (at[length] != L'\0' && at[length] != L'\\') ++length;
  return Level{at, length};
}

// The level as the system's path rules take it: trailing dots and blanks
// dropped. False when nothing is left or it names a device.
bool file_name_of(Level& level) {
  while (level.length > 0 &&
         (level.name[level.length - 1] == L'.' || level.name[level.length - 1] == L' ')) {
    --level.length;
  }
  return level.length > 0 && !names_device(level);
}

}  // namespace

bool names_device(const Level& level) {
  std::size_t length = 0;
  while (length < level.length && level.name[length] != L'.') ++length;
  while (length > 0 && level.name[length - 1] == L' ') --length;
  const wchar_t* name = level.name;

  static const char* const plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : plain) {
    if (same_letters(name, length, device)) return true;
  }
  if (length == 4 && (same_letters(name, 3, "COM") || same_letters(name, 3, "LPT"))) {
    const wchar_t digit = name[3];
    // '1'..'9' and the superscript digits one, two and three
    return (digit >= L'1' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

HANDLE Folders::open_parent(const wchar_t* path, std::size_t below, Level& last,
                            Reached& reached) {
  reached = Reached::refused;
  // The held folders that path goes through stay; the others are left.
  std::size_t kept = 0;
  if (depth_ > 0 && ends_[0] == below && same_text(path, path_, below)) {
    for (kept = 1; kept < depth_; ++kept) {
      const std::size_t start = start_of(kept);
      const std::size_t end = ends_[kept];
      if (!same_text(path + start, path_ + start, end - start) || path[end] != L'\\') break;
    }
  }
  leave(kept);
  if (depth_ == 0) {
    // The target as a folder's name: "." added names the folder itself also
    // after a separator or a drive, and is the current folder when there is
    // no target.
    if (below + 2 > path_room) return INVALID_HANDLE_VALUE;
    for (std::size_t i = 0; i < below; ++i) path_[i] = path[i];
    path_[below] = L'.';
    path_[below + 1] = L'\0';
    const HANDLE target = CreateFileW(path_, nt::folder_access, nt::share_all, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return target;
    held_[0] = target;
    ends_[0] = below;
    depth_ = 1;
  }
  for (std::size_t start = start_of(depth_);;) {
    const Level whole = level_at(path + start);
    Level level = whole;
    const bool usable = file_name_of(level);
    reached = Reached::refused;
    const std::size_t end = start + whole.length;
    if (path[end] == L'\0') {
      if (!usable) return INVALID_HANDLE_VALUE;
      last = level;
      reached = Reached::folder;
      return held_[depth_ - 1];
    }
    if (!usable || depth_ > most_levels || end >= path_room) return INVALID_HANDLE_VALUE;
    const HANDLE inner = enter(held_[depth_ - 1], level, reached);
    if (inner == INVALID_HANDLE_VALUE) return inner;
    for (std::size_t i = start; i < end; ++i) path_[i] = path[i];
    held_[depth_] = inner;
    ends_[depth_] = end;
    ++depth_;
    start = end + 1;
  }
}

void Folders::leave(std::size_t depth) {
  while (depth_ > depth) CloseHandle(held_[--depth_]);
}

HANDLE Folders::enter(HANDLE folder, const Level& level, Reached& reached,
                      ACCESS_MASK extra) const {
  HANDLE h = INVALID_HANDLE_VALUE;
  calls_.open(folder, level.name, level.length, nt::folder_access | extra, nt::share_all,
              nt::open_existing,
              nt::directory_file | nt::synchronous_io | nt::open_reparse_point | nt::backup_intent,
              h);
  // Read after the open, so that it tells what the open may have followed.
  nt::DirectoryEntry entry;
  const bool listed = calls_.entry(folder, level.name, level.length, entry);
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = h != INVALID_HANDLE_VALUE && GetFileInformationByHandle(h, &info);
  const bool reparse = (listed && (entry.file_attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) ||
                       (known && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0);
  const bool opened = known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 && !reparse;
  // A file system without file ids lists 0; every other one must list the
  // folder that was opened.
  if (opened && listed &&
      (entry.file_id.QuadPart == 0 ||
       static_cast<std::uint64_t>(entry.file_id.QuadPart) == nt::file_id(info))) {
    reached = Reached::folder;
    return h;
  }
  // A folder opened that is not the entry listed: the entry changed in
  // between, as when someone swaps it with a link.
  reached = reparse || (opened && listed) ? Reached::link : Reached::refused;
  if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  return INVALID_HANDLE_VALUE;
}

}  // namespace unvok::win32
