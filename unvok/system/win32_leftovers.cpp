#include "system/win32_leftovers.h"

#include <cstdint>

namespace unvok::win32 {

namespace {

constexpr wchar_t prefix[] = L".unvok-";
constexpr wchar_t suffix[] = L".tmp";
constexpr std::size_t path_room = MAX_PATH * 4;

// The creation time of a process; false when it cannot be had.
bool creation_stamp(HANDLE process, std::uint64_t& stamp) {
  FILETIME created;
  FILETIME ended;
  FILETIME kernel;
  FILETIME user;
  if (!GetProcessTimes(process, &created, &ended, &kernel, &user)) return false;
  stamp = (static_cast<std::uint64_t>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
  return true;
}

wchar_t* put_text(wchar_t* at, const wchar_t* text) {
  while (*text != L'\0') *at++ = *text++;
  return at;
}

wchar_t* put_decimal(wchar_t* at, std::uint32_t n) {
  wchar_t digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + n % 10);
    n /= 10;
  } while (n != 0);
  while (count > 0) *at++ = digits[--count];
  return at;
}

wchar_t* put_hex(wchar_t* at, std::uint64_t n) {
  for (int shift = 60; shift >= 0; shift -= 4) *at++ = L"0123456789abcdef"[(n >> shift) & 15];
  return at;
}

// Reads the text at at, which must be there.
bool take_text(const wchar_t*& at, const wchar_t* end, const wchar_t* text) {
  for (; *text != L'\0'; ++text, ++at) {
    if (at == end || *at != *text) return false;
  }
  return true;
}

// Reads digits digits of base at at (a decimal number: one to ten).
bool take_number(const wchar_t*& at, const wchar_t* end, unsigned base, std::uint64_t& n) {
  const unsigned most = base == 10 ? 10 : 16;
  unsigned count = 0;
  n = 0;
  for (; at != end && count < most; ++at, ++count) {
    unsigned digit;
    if (*at >= L'0' && *at <= L'9') {
      digit = static_cast<unsigned>(*at - L'0');
    } else if (base == 16 && *at >= L'a' && *at <= L'f') {
      digit = static_cast<unsigned>(*at - L'a' + 10);
    } else {
      break;
    }
    n = n * base + digit;
  }
  return base == 16 ? count == 16 : count > 0 && n <= 0xFFFFFFFFu;
}

// Reads the process id and stamp of a temporary name; false when the name
// is none.
bool parse(const wchar_t* name, std::size_t length, DWORD& pid, std::uint64_t& stamp) {
  const wchar_t* at = name;
  const wchar_t* end = name + length;
  std::uint64_t id = 0;
  std::uint64_t serial = 0;
  if (!take_text(at, end, prefix) || !take_number(at, end, 10, id) || !take_text(at, end, L"-") ||
      !take_number(at, end, 16, stamp) || !take_text(at, end, L"-") ||
      !take_number(at, end, 10, serial) || !take_text(at, end, suffix) || at != end) {
    return false;
  }
  pid = static_cast<DWORD>(id);
  return true;
}

// Whether the process that named a temporary file runs. A process that
// cannot be looked at is taken to run.
bool still_running(DWORD pid, std::uint64_t stamp) {
  const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (process == nullptr) return GetLastError() != ERROR_INVALID_PARAMETER;  // no such process
  std::uint64_t created = 0;
  DWORD code = STILL_ACTIVE;
  const bool known = creation_stamp(process, created);
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  // The same id with another creation time is another process.
  return !known || (created == stamp && code == STILL_ACTIVE);
}

// Whether h, opened as name in folder, is that entry: its final path is the
// folder's and the name. Where an open follows a link, as Wine's does, that
// path is where the link leads.
bool is_named(HANDLE h, HANDLE folder, const wchar_t* name, std::size_t length) {
  wchar_t file_path[path_room];
  wchar_t folder_path[path_room];
  const DWORD file_length = GetFinalPathNameByHandleW(h, file_path, path_room, 0);
  const DWORD folder_length = GetFinalPathNameByHandleW(folder, folder_path, path_room, 0);
  if (file_length == 0 || folder_length == 0 || file_length >= path_room ||
      folder_length >= path_room) {
    return false;
  }
  const std::size_t at = folder_length + (folder_path[folder_length - 1] == L'\\' ? 0 : 1);
  return at + length == file_length && file_path[at - 1] == L'\\' &&
         CompareStringOrdinal(file_path, static_cast<int>(folder_length), folder_path,
                              static_cast<int>(folder_length), TRUE) == CSTR_EQUAL &&
         CompareStringOrdinal(file_path + at, static_cast<int>(length), name,
                              static_cast<int>(length), TRUE) == CSTR_EQUAL;
}

void remove_if_left_over(const nt::Calls& calls, HANDLE folder, const nt::DirectoryEntry& entry) {
  const wchar_t* name = entry.file_name;
  const std::size_t length = entry.file_name_length / sizeof(WCHAR);
  DWORD pid = 0;
  std::uint64_t stamp = 0;
  if ((entry.file_attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0 ||
      !parse(name, length, pid, stamp) || still_running(pid, stamp)) {
    return;
  }
  HANDLE h = INVALID_HANDLE_VALUE;
  if (calls.open(folder, name, length, DELETE | FILE_READ_ATTRIBUTES | SYNCHRONIZE, nt::share_all,
                 nt::open_existing,
                 nt::non_directory_file | nt::synchronous_io | nt::open_reparse_point, h) < 0) {
    return;
  }
  BY_HANDLE_FILE_INFORMATION info;
  FILE_DISPOSITION_INFO removal{TRUE};
  if (GetFileInformationByHandle(h, &info) &&
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
      is_named(h, folder, name, length)) {
    SetFileInformationByHandle(h, FileDispositionInfo, &removal, sizeof removal);
  }
  CloseHandle(h);
}

}  // namespace

std::size_t temporary_name(wchar_t* name, unsigned serial) {
  std::uint64_t stamp = 0;
  creation_stamp(GetCurrentProcess(), stamp);
  wchar_t* at = put_text(name, prefix);
  at = put_decimal(at, GetCurrentProcessId());
  *at++ = L'-';
  at = put_hex(at, stamp);
  *at++ = L'-';
  at = put_decimal(at, serial);
  at = put_text(at, suffix);
  *at = L'\0';
  return static_cast<std::size_t>(at - name);
}

void remove_leftovers(const nt::Calls& calls, HANDLE folder) {
  const HANDLE listing = ReOpenFile(folder, FILE_LIST_DIRECTORY | SYNCHRONIZE, nt::share_all,
                                    FILE_FLAG_BACKUP_SEMANTICS);
  if (listing == INVALID_HANDLE_VALUE) return;
  alignas(nt::DirectoryEntry) unsigned char buffer[4096];
  for (bool first = true; calls.next_entries(listing, L".unvok-*.tmp", first, buffer, sizeof buffer);
       first = false) {
    for (std::size_t at = 0;;) {
      const auto* entry = reinterpret_cast<const nt::DirectoryEntry*>(buffer + at);
      remove_if_left_over(calls, folder, *entry);
      if (entry->next_entry_offset == 0) break;
      at += entry->next_entry_offset;
    }
  }
  CloseHandle(listing);
}

}  // namespace unvok::win32
