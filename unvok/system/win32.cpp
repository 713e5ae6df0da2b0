// The extractor's service layer for Windows, on the Win32 API, and the
// program's entry.
//
// The command line is the process's raw command line: the program name, then
// the argument string, which the extractor takes apart on spaces itself.
// Messages go to standard output (to standard error while standard output
// carries entries' data) and the overwrite answer comes from standard input,
// so both can be redirected. Open files are Win32 handles kept in a
// small table whose index is the extractor's file handle.
//
// Output names reach the system through the wide-character API: the target
// path in the system's code page, as it came from the command line, the
// levels below it in UTF-8, as the extractor composes them. Below the target
// no reparse point (a link or junction) is entered or opened, only disk
// files are opened for output, and an existing file is replaced by moving a
// finished copy over it.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "frontend/run.h"
#include "services/dos_time.h"
#include "services/services.h"

namespace unvok {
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

// Whether the last component of name is one of the system's reserved device
// names (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, CONIN$, CONOUT$), with or
// without an extension and trailing spaces. Such a name reaches a device, not
// a file in the target directory, so it is never created.
bool names_device(const wchar_t* name) {
  const wchar_t* last = name;
  for (const wchar_t* p = name; *p != L'\0'; ++p) {
    if (*p == L'\\' || *p == L'/' || *p == L':') last = p + 1;
  }
  std::size_t length = 0;
  while (last[length] != L'\0' && last[length] != L'.') ++length;
  while (length > 0 && last[length - 1] == L' ') --length;

  static const char* const plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : plain) {
    if (same_letters(last, length, device)) return true;
  }
  if (length == 4 && (same_letters(last, 3, "COM") || same_letters(last, 3, "LPT"))) {
    const wchar_t digit = last[3];
    // '1'..'9' and the superscript digits one, two and three
    return (digit >= L'1' && digit <= L'9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

constexpr std::size_t wide_size = MAX_PATH * 4;

// The output name as wide characters: its first target_length bytes in the
// system's code page, the rest in UTF-8. below is set to where the levels
// below the target begin. False when the name does not convert or fit.
bool widen(const char* name, std::size_t target_length, wchar_t* wide, std::size_t& below) {
  std::size_t total = 0;
  for (const char* p = name; *p != '\0'; ++p) ++total;
  const int target = target_length == 0
                         ? 0
                         : MultiByteToWideChar(CP_ACP, 0, name, static_cast<int>(target_length),
                                               wide, static_cast<int>(wide_size - 1));
  if (target_length != 0 && target == 0) return false;
  below = static_cast<std::size_t>(target);
  int rest = 0;
  if (total > target_length) {
    rest = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name + target_length,
                               static_cast<int>(total - target_length), wide + below,
                               static_cast<int>(wide_size - 1 - below));
    if (rest == 0) return false;
  }
  wide[below + static_cast<std::size_t>(rest)] = L'\0';
  return true;
}

// Whether a reparse point (a link or junction) stands at the name.
bool is_reparse_point(const wchar_t* name) {
  const DWORD attributes = GetFileAttributesW(name);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Whether every level of wide from below up to its last separator is a
// directory that is no reparse point.
bool plain_levels(wchar_t* wide, std::size_t below) {
  for (std::size_t i = below; wide[i] != L'\0'; ++i) {
    if (wide[i] != L'\\') continue;
    wide[i] = L'\0';
    const DWORD attributes = GetFileAttributesW(wide);
    wide[i] = L'\\';
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return false;
    }
  }
  return true;
}

class Win32Services final : public Services {
 public:
  Win32Services() {
    for (HANDLE& h : files_) h = INVALID_HANDLE_VALUE;
    split_command_line();
  }

  Conventions conventions() const override { return Conventions{'\\', ':', "/-", "UNVOK", false}; }

  int argument_count() const override { return 2; }

  const char* argument(int index) const override {
    if (index == 0) return program_name_;
    if (index == 1) return argument_string_;
    return nullptr;
  }

  const char* own_path() override {
    const DWORD length = GetModuleFileNameA(nullptr, own_path_, sizeof own_path_);
    // A length equal to the buffer size means the path was cut short.
    if (length == 0 || length >= sizeof own_path_) return nullptr;
    return own_path_;
  }

  // A console is given the text as wide characters (its names are UTF-8);
  // a file or pipe gets the bytes.
  bool write_console(const char* text, std::size_t length) override {
    const HANDLE out = GetStdHandle(console_stream_);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return false;
    DWORD console_mode = 0;
    if (GetConsoleMode(out, &console_mode)) {
      while (length > 0) {
        const std::size_t part = length > 1024 ? 1024 : length;
        wchar_t wide[1024];
        const int n = MultiByteToWideChar(CP_UTF8, 0, text, static_cast<int>(part), wide, 1024);
        DWORD written = 0;
        if (n <= 0 || !WriteConsoleW(out, wide, static_cast<DWORD>(n), &written, nullptr)) {
          return false;
        }
        text += part;
        length -= part;
      }
      return true;
    }
    while (length > 0) {
      DWORD written = 0;
      const DWORD part = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
      if (!WriteFile(out, text, part, &written, nullptr) || written == 0) return false;
      text += written;
      length -= written;
    }
    return true;
  }

  // Reads byte by byte up to and including the line end, so that an answer
  // line never takes the following lines with it when the input is a pipe or
  // a file.
  long read_answer(char* buffer, std::size_t capacity) override {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    if (in == nullptr || in == INVALID_HANDLE_VALUE) return -1;
    std::size_t count = 0;
    while (count < capacity) {
      DWORD got = 0;
      if (!ReadFile(in, buffer + count, 1, &got, nullptr)) {
        // The writing end of a pipe closed: the end of the input.
        if (GetLastError() == ERROR_BROKEN_PIPE) break;
        return -1;
      }
      if (got == 0) break;
      if (buffer[count++] == '\n') break;
    }
    return static_cast<long>(count);
  }

  // Each byte converted alone by the system's table of the code page; a byte
  // the table leaves undefined fails the conversion (MB_ERR_INVALID_CHARS)
  // rather than becoming a default character.
  bool code_page_characters(std::uint16_t code_page, std::uint16_t characters[256]) override {
    if (!IsValidCodePage(code_page)) return false;
    for (unsigned b = 0; b < 256; ++b) {
      const char in = static_cast<char>(b);
      wchar_t out[2];
      const int n = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
      characters[b] = n == 1 ? static_cast<std::uint16_t>(out[0]) : 0xFFFD;
    }
    return true;
  }

  void* reserve(std::size_t size) override { return HeapAlloc(GetProcessHeap(), 0, size); }

  void release(void* block) override {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
  }

  bool open_archive(const char* name, FileHandle& handle) override {
    const HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return take_archive(h, handle);
  }

  bool open_standard_input(FileHandle& handle) override {
    return take_archive(standard_handle(STD_INPUT_HANDLE), handle);
  }

  bool open_standard_output(FileHandle& handle) override {
    return keep(standard_handle(STD_OUTPUT_HANDLE), handle);
  }

  void messages_to_standard_error() override { console_stream_ = STD_ERROR_HANDLE; }

  void set_directory_time(const char* name, std::size_t target_length, std::uint16_t date,
                          std::uint16_t time) override {
    wchar_t wide[wide_size];
    std::size_t below = 0;
    FILETIME universal;
    if (!widen(name, target_length, wide, below) || !plain_levels(wide, below) ||
        !stored_to_universal(date, time, universal)) {
      return;
    }
    const HANDLE h = CreateFileW(wide, FILE_WRITE_ATTRIBUTES | FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(h, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
        !(info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      SetFileTime(h, nullptr, nullptr, &universal);
    }
    CloseHandle(h);
  }

  // Fills the buffer as far as the file or pipe allows; a pipe whose
  // writing end closed is at its end.
  long read(FileHandle handle, void* buffer, std::size_t size) override {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return -1;
    char* at = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
      const std::size_t left = size - total;
      const DWORD want = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
      DWORD got = 0;
      if (!ReadFile(h, at + total, want, &got, nullptr)) {
        if (GetLastError() == ERROR_BROKEN_PIPE) break;
        return -1;
      }
      if (got == 0) break;
      total += got;
    }
    return static_cast<long>(total);
  }

  bool file_size(FileHandle handle, std::uint64_t& size) override {
    const HANDLE h = file(handle);
    LARGE_INTEGER bytes;
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    if (!GetFileSizeEx(h, &bytes)) return false;
    size = static_cast<std::uint64_t>(bytes.QuadPart);
    return true;
  }

  bool seek(FileHandle handle, std::int32_t distance) override {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE || GetFileType(h) != FILE_TYPE_DISK) return false;
    // The high half sign-extends the distance, so a backward move works in
    // files of any size.
    LONG high = distance < 0 ? -1 : 0;
    SetLastError(NO_ERROR);
    const DWORD low = SetFilePointer(h, distance, &high, FILE_CURRENT);
    return !(low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR);
  }

  bool make_directory(const char* name, std::size_t target_length) override {
    wchar_t wide[wide_size];
    std::size_t below = 0;
    if (!widen(name, target_length, wide, below) || names_device(wide)) return true;
    if (!plain_levels(wide, below)) return !is_reparse_point_on_the_way(wide, below);
    if (CreateDirectoryW(wide, nullptr)) return true;
    return !is_reparse_point(wide);
  }

  bool open_output(const char* name, std::size_t target_length, OpenMode mode, FileHandle& handle,
                   OpenTaken& taken) override {
    wchar_t wide[wide_size];
    std::size_t below = 0;
    if (!widen(name, target_length, wide, below) || names_device(wide)) return false;
    if (!plain_levels(wide, below)) return false;
    // A new file: CREATE_NEW neither follows a link nor opens what is there.
    const HANDLE h =
        CreateFileW(wide, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      if (!keep(h, handle)) return false;
      taken = OpenTaken::created;
      return true;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return false;
    if (!replaceable_file(wide)) return false;
    if (mode == OpenMode::open_or_create) {
      taken = OpenTaken::existed;
      return true;
    }
    if (!start_replacement(wide, handle)) return false;
    taken = OpenTaken::replaced;
    return true;
  }

  bool write(FileHandle handle, const void* buffer, std::size_t size) override {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return false;
    const char* bytes = static_cast<const char*>(buffer);
    while (size > 0) {
      const DWORD part = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
      DWORD written = 0;
      if (!WriteFile(h, bytes, part, &written, nullptr) || written != part) return false;
      bytes += written;
      size -= written;
    }
    return true;
  }

  // The stored date and time are local time of the day they name; they are
  // turned into universal time with the time-zone rules of that day, so a
  // summer date keeps its hour also when extracted in winter.
  void set_file_time(FileHandle handle, std::uint16_t date, std::uint16_t time) override {
    const HANDLE h = file(handle);
    FILETIME universal;
    if (h == INVALID_HANDLE_VALUE || !stored_to_universal(date, time, universal)) return;
    SetFileTime(h, nullptr, nullptr, &universal);
  }

  bool close(FileHandle handle) override {
    if (!close_slot(handle)) return true;
    if (MoveFileExW(replacement_temp_, replacement_name_, MOVEFILE_REPLACE_EXISTING)) return true;
    DeleteFileW(replacement_temp_);
    return false;
  }

  void abandon_output(FileHandle handle) override {
    if (close_slot(handle)) DeleteFileW(replacement_temp_);
  }

  [[noreturn]] void exit_process(int code) override {
    if (replacement_ >= 0) abandon_output(replacement_);
    ExitProcess(static_cast<UINT>(code));
  }

 private:
  // A duplicate of a standard handle, which the extractor may close.
  static HANDLE standard_handle(DWORD which) {
    const HANDLE h = GetStdHandle(which);
    HANDLE copy = INVALID_HANDLE_VALUE;
    if (h == nullptr || h == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      return INVALID_HANDLE_VALUE;
    }
    return copy;
  }

  // Takes an open handle as the archive, remembering which file it is so
  // that it is never replaced.
  bool take_archive(HANDLE h, FileHandle& handle) {
    if (!keep(h, handle)) return false;
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info)) {
      archive_volume_ = info.dwVolumeSerialNumber;
      archive_index_ = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
      archive_known_ = true;
    }
    return true;
  }

  // The stored local date and time as universal time; false when they name
  // no valid moment.
  static bool stored_to_universal(std::uint16_t date, std::uint16_t time, FILETIME& universal) {
    DosTime valid;
    FILETIME local;
    SYSTEMTIME local_parts;
    SYSTEMTIME universal_parts;
    return unpack_dos_time(date, time, valid) && DosDateTimeToFileTime(date, time, &local) &&
           FileTimeToSystemTime(&local, &local_parts) &&
           TzSpecificLocalTimeToSystemTime(nullptr, &local_parts, &universal_parts) &&
           SystemTimeToFileTime(&universal_parts, &universal);
  }

  // Whether a reparse point stands at one of the levels from below on: the
  // walk that found a level missing or not a directory tells a link apart
  // from a folder that could not be made.
  static bool is_reparse_point_on_the_way(wchar_t* wide, std::size_t below) {
    for (std::size_t i = below;; ++i) {
      const wchar_t c = wide[i];
      if (c != L'\\' && c != L'\0') continue;
      wide[i] = L'\0';
      const bool link = is_reparse_point(wide);
      wide[i] = c;
      if (link) return true;
      if (c == L'\0') return false;
    }
  }

  // Closes the handle and frees its slot; true when it was the replacement
  // being written.
  bool close_slot(FileHandle handle) {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return false;
    CloseHandle(h);
    files_[handle] = INVALID_HANDLE_VALUE;
    if (handle != replacement_) return false;
    replacement_ = -1;
    return true;
  }

  // Whether the existing name is a disk file that may be replaced: no
  // directory, reparse point or device, not read-only, not the archive.
  bool replaceable_file(const wchar_t* wide) const {
    const HANDLE h = CreateFileW(
        wide, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known) return false;
    const DWORD refused =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (info.dwFileAttributes & refused) return false;
    const std::uint64_t index =
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return !(archive_known_ && info.dwVolumeSerialNumber == archive_volume_ &&
             index == archive_index_);
  }

  // Creates the replacement of wide under a fresh temporary name in the same
  // folder.
  bool start_replacement(const wchar_t* wide, FileHandle& handle) {
    std::size_t length = 0;
    std::size_t folder_end = 0;
    for (; wide[length] != L'\0'; ++length) {
      if (wide[length] == L'\\' || wide[length] == L'/' || wide[length] == L':') {
        folder_end = length + 1;
      }
    }
    if (length + 1 > wide_size || folder_end + 40 > wide_size) return false;
    for (std::size_t i = 0; i <= length; ++i) replacement_name_[i] = wide[i];
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      wchar_t* at = replacement_temp_;
      for (std::size_t i = 0; i < folder_end; ++i) *at++ = wide[i];
      const wchar_t prefix[] = L".unvok-";
      for (const wchar_t* p = prefix; *p != L'\0'; ++p) *at++ = *p;
      at = put_number(at, GetCurrentProcessId());
      *at++ = L'-';
      at = put_number(at, ++temp_serial_);
      const wchar_t suffix[] = L".tmp";
      for (const wchar_t* p = suffix; *p != L'\0'; ++p) *at++ = *p;
      *at = L'\0';
      const HANDLE h =
          CreateFileW(replacement_temp_, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (h == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS) continue;
        return false;
      }
      if (!keep(h, handle)) {
        DeleteFileW(replacement_temp_);
        return false;
      }
      replacement_ = handle;
      return true;
    }
    return false;
  }

  static wchar_t* put_number(wchar_t* at, DWORD n) {
    wchar_t digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<wchar_t>(L'0' + n % 10);
      n /= 10;
    } while (n != 0);
    while (count > 0) *at++ = digits[--count];
    return at;
  }

  static constexpr int file_slots = 8;

  // Splits the process command line into the program name and the argument
  // string. The name ends at the first blank, or, when it begins with a
  // quote, at the closing quote (the quotes are not part of it); the
  // argument string is everything after the blanks that follow the name,
  // unchanged.
  void split_command_line() {
    const char* line = GetCommandLineA();
    std::size_t length = 0;
    while (line[length] != '\0') ++length;
    command_line_ = static_cast<char*>(HeapAlloc(GetProcessHeap(), 0, length + 1));
    if (command_line_ == nullptr) return;
    for (std::size_t i = 0; i <= length; ++i) command_line_[i] = line[i];

    char* p = command_line_;
    if (*p == '"') {
      program_name_ = ++p;
      while (*p != '\0' && *p != '"') ++p;
    } else {
      program_name_ = p;
      while (*p != '\0' && *p != ' ' && *p != '\t') ++p;
    }
    if (*p == '\0') {
      argument_string_ = p;
      return;
    }
    *p++ = '\0';
    while (*p == ' ' || *p == '\t') ++p;
    argument_string_ = p;
  }

  HANDLE file(FileHandle handle) const {
    if (handle < 0 || handle >= file_slots) return INVALID_HANDLE_VALUE;
    return files_[handle];
  }

  // Takes an opened handle into a free slot; false when the open failed or
  // no slot is free (the handle is then closed).
  bool keep(HANDLE h, FileHandle& handle) {
    if (h == INVALID_HANDLE_VALUE) return false;
    for (int i = 0; i < file_slots; ++i) {
      if (files_[i] == INVALID_HANDLE_VALUE) {
        files_[i] = h;
        handle = i;
        return true;
      }
    }
    CloseHandle(h);
    return false;
  }

  char* command_line_ = nullptr;  // private copy, the name cut off by a NUL
  const char* program_name_ = "";
  const char* argument_string_ = "";
  char own_path_[MAX_PATH * 4];
  HANDLE files_[file_slots];
  DWORD archive_volume_ = 0;
  std::uint64_t archive_index_ = 0;
  bool archive_known_ = false;
  DWORD console_stream_ = STD_OUTPUT_HANDLE;  // where messages go
  FileHandle replacement_ = -1;  // the file being written as a replacement
  unsigned temp_serial_ = 0;
  wchar_t replacement_name_[wide_size];  // the name it replaces
  wchar_t replacement_temp_[wide_size];  // its temporary name
};

}  // namespace
}  // namespace unvok

int main() {
  unvok::Win32Services sys;
  unvok::unvok_main(sys);
}
