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
// levels below it in UTF-8, as the extractor composes them. The levels below
// the target are reached by handle (system/win32_folders.h), only disk
// files are opened for output, and an existing file is replaced by renaming
// a finished copy over it, written under a temporary name that a later run
// removes if this one is killed (system/win32_leftovers.h). A console
// interrupt or close removes the copy being written and ends the program as
// the system's own handler would.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "frontend/run.h"
#include "services/dos_time.h"
#include "services/services.h"
#include "system/win32_folders.h"
#include "system/win32_leftovers.h"
#include "system/win32_nt.h"

namespace unvok {
namespace {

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

class Win32Services;

// The services whose replacement a console interrupt removes.
Win32Services* interrupted = nullptr;

BOOL WINAPI on_console_event(DWORD event);

class Win32Services final : public Services {
 public:
  Win32Services() : folders_(calls_) {
    for (HANDLE& h : files_) h = INVALID_HANDLE_VALUE;
    split_command_line();
    interrupted = this;
    SetConsoleCtrlHandler(on_console_event, TRUE);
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

  bool environment(const char* name, char* buffer, std::size_t capacity) override {
    if (capacity == 0) return false;
    char value[1024];
    SetLastError(NO_ERROR);
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    if (length == 0 && GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
    if (length >= sizeof value) return false;
    std::size_t n = 0;
    for (; n < length && n + 1 < capacity; ++n) buffer[n] = value[n];
    buffer[n] = 0;
    return true;
  }

  // The system's handles are no numbered descriptors a user could name.
  long read_descriptor_line(int, char*, std::size_t) override { return -1; }

  // On the console (CONIN$, CONOUT$) with its echo turned off.
  long ask_on_terminal(const char* prompt, char* buffer, std::size_t capacity) override {
    const HANDLE in =
        CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return -1;
    DWORD mode = 0;
    if (!GetConsoleMode(in, &mode)) {
      CloseHandle(in);
      return -1;
    }
    const HANDLE out =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    DWORD done = 0;
    SetConsoleMode(in, (mode | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~ENABLE_ECHO_INPUT);
    if (out != INVALID_HANDLE_VALUE) {
      WriteConsoleA(out, prompt, static_cast<DWORD>(lstrlenA(prompt)), &done, nullptr);
    }
    char line[512];
    DWORD got = 0;
    const BOOL read = ReadConsoleA(in, line, sizeof line, &got, nullptr);
    SetConsoleMode(in, mode);
    if (out != INVALID_HANDLE_VALUE) {
      WriteConsoleA(out, "\r\n", 2, &done, nullptr);
      CloseHandle(out);
    }
    CloseHandle(in);
    if (!read) return -2;
    std::size_t n = 0;
    for (DWORD i = 0; i < got && line[i] != '\r' && line[i] != '\n'; ++i) {
      if (n + 1 < capacity) buffer[n++] = line[i];
    }
    buffer[n] = 0;
    return static_cast<long>(n);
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

  // The command line comes in the system's code page, which may lack
  // characters that were typed (they arrive as '?'). The text is taken from
  // the wide command line at the same place when the characters there are
  // what it holds, else converted from the code page.
  long command_text_to_utf8(const char* text, std::size_t length, char* out,
                            std::size_t capacity) override {
    wchar_t wide[1024];
    int n = typed_characters(text, length, wide, 1024);
    if (n < 0) {
      n = length == 0 ? 0
                      : MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), wide, 1024);
      if (length != 0 && n == 0) return -1;
    }
    const int bytes =
        n == 0 ? 0
               : WideCharToMultiByte(CP_UTF8, 0, wide, n, out, static_cast<int>(capacity - 1),
                                     nullptr, nullptr);
    if (n != 0 && bytes == 0) return -1;
    out[bytes] = 0;
    return bytes;
  }

  bool open_standard_input(FileHandle& handle) override {
    return take_archive(standard_handle(STD_INPUT_HANDLE), handle);
  }

  bool open_standard_output(FileHandle& handle) override {
    return keep(standard_handle(STD_OUTPUT_HANDLE), handle);
  }

  void messages_to_standard_error() override { console_stream_ = STD_ERROR_HANDLE; }

  // The folder is entered as every level is (see system/win32_folders.h).
  void set_directory_time(const char* name, std::size_t target_length, std::uint16_t date,
                          std::uint16_t time) override {
    wchar_t wide[wide_size];
    std::size_t below = 0;
    FILETIME universal;
    win32::Level last{};
    win32::Reached reached = win32::Reached::refused;
    if (!calls_.ready() || !widen(name, target_length, wide, below) ||
        !stored_to_universal(date, time, universal)) {
      return;
    }
    const HANDLE folder = folders_.open_parent(wide, below, last, reached);
    if (folder == INVALID_HANDLE_VALUE) return;
    const HANDLE h = folders_.enter(folder, last, reached, FILE_WRITE_ATTRIBUTES);
    if (h == INVALID_HANDLE_VALUE) return;
    SetFileTime(h, nullptr, nullptr, &universal);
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
    win32::Level last{};
    win32::Reached reached = win32::Reached::refused;
    if (!calls_.ready() || !widen(name, target_length, wide, below)) return true;
    const HANDLE folder = folders_.open_parent(wide, below, last, reached);
    if (folder == INVALID_HANDLE_VALUE) return reached != win32::Reached::link;
    HANDLE made = INVALID_HANDLE_VALUE;
    const nt::Status status = calls_.open(
        folder, last.name, last.length, nt::folder_access, nt::share_all, nt::create_new,
        nt::directory_file | nt::synchronous_io | nt::open_reparse_point | nt::backup_intent, made);
    if (status == nt::object_name_collision) made = folders_.enter(folder, last, reached);
    if (made == INVALID_HANDLE_VALUE) return reached != win32::Reached::link;
    CloseHandle(made);
    return true;
  }

  bool open_output(const char* name, std::size_t target_length, OpenMode mode, FileHandle& handle,
                   OpenTaken& taken) override {
    wchar_t wide[wide_size];
    std::size_t below = 0;
    win32::Level last{};
    win32::Reached reached = win32::Reached::refused;
    if (!calls_.ready() || !widen(name, target_length, wide, below)) return false;
    const HANDLE folder = folders_.open_parent(wide, below, last, reached);
    if (folder == INVALID_HANDLE_VALUE) return false;
    remove_leftovers_once(folder);
    // A new file: creating it neither follows a link nor opens what is there.
    HANDLE h = INVALID_HANDLE_VALUE;
    const nt::Status status =
        calls_.open(folder, last.name, last.length, GENERIC_READ | GENERIC_WRITE | SYNCHRONIZE,
                    FILE_SHARE_READ, nt::create_new,
                    nt::non_directory_file | nt::synchronous_io | nt::open_reparse_point, h);
    if (h != INVALID_HANDLE_VALUE) {
      if (!keep(h, handle)) return false;
      taken = OpenTaken::created;
      return true;
    }
    if (status != nt::object_name_collision || !replaceable_file(folder, last)) return false;
    if (mode == OpenMode::open_or_create) {
      taken = OpenTaken::existed;
      return true;
    }
    if (!start_replacement(folder, last, handle)) return false;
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
    AcquireSRWLockExclusive(&replacement_lock_);
    bool moved = true;
    if (handle >= 0 && handle == replacement_.slot) {
      moved = calls_.rename(files_[handle], replacement_.folder, replacement_.name,
                            replacement_.length);
      if (!moved) remove_replacement();
      end_replacement();
    }
    close_slot(handle);
    ReleaseSRWLockExclusive(&replacement_lock_);
    return moved;
  }

  void abandon_output(FileHandle handle) override {
    AcquireSRWLockExclusive(&replacement_lock_);
    if (handle >= 0 && handle == replacement_.slot) {
      remove_replacement();
      end_replacement();
    }
    close_slot(handle);
    ReleaseSRWLockExclusive(&replacement_lock_);
  }

  [[noreturn]] void exit_process(int code) override {
    if (replacement_.slot >= 0) abandon_output(replacement_.slot);
    ExitProcess(static_cast<UINT>(code));
  }

  // Removes the replacement being written, if any, and ends the process as
  // the system ends one interrupted from the console. The replacement stays
  // locked, so the program cannot rename it meanwhile.
  [[noreturn]] void end_interrupted() {
    AcquireSRWLockExclusive(&replacement_lock_);
    if (replacement_.slot >= 0) remove_replacement();
    ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }

 private:
  // The characters of the wide command line at the place where text stands
  // in the code page's command line, when they give text's bytes in the code
  // page: their number, or -1.
  int typed_characters(const char* text, std::size_t length, wchar_t* wide, int capacity) const {
    if (command_line_ == nullptr || text < command_line_ ||
        text + length > command_line_ + command_length_ || length > 1024) {
      return -1;
    }
    const int before = static_cast<int>(text - command_line_);
    const int skip =
        before == 0 ? 0 : MultiByteToWideChar(CP_ACP, 0, command_line_, before, nullptr, 0);
    const int n =
        length == 0 ? 0
                    : MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(length), nullptr, 0);
    const wchar_t* line = GetCommandLineW();
    int total = 0;
    while (line[total] != L'\0') ++total;
    if ((before != 0 && skip == 0) || (length != 0 && n == 0) || n > capacity ||
        skip + n > total) {
      return -1;
    }
    char back[3 * 1024];
    const int back_length =
        n == 0 ? 0
               : WideCharToMultiByte(CP_ACP, 0, line + skip, n, back, sizeof back, nullptr,
                                     nullptr);
    if (back_length != static_cast<int>(length)) return -1;
    for (std::size_t i = 0; i < length; ++i) {
      if (back[i] != text[i]) return -1;
    }
    for (int i = 0; i < n; ++i) wide[i] = line[skip + i];
    return n;
  }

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
      archive_index_ = nt::file_id(info);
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

  // An existing file being replaced: the new data goes to the file in slot,
  // under a temporary name in folder, and is renamed to name when the file
  // is closed.
  struct Replacement {
    FileHandle slot = -1;
    HANDLE folder = INVALID_HANDLE_VALUE;
    wchar_t name[MAX_PATH];
    std::size_t length = 0;  // characters of name
  };

  // Closes the handle and frees its slot.
  void close_slot(FileHandle handle) {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return;
    CloseHandle(h);
    files_[handle] = INVALID_HANDLE_VALUE;
  }

  // Marks the replacement's temporary file for removal when it is closed.
  void remove_replacement() {
    FILE_DISPOSITION_INFO removal{TRUE};
    SetFileInformationByHandle(files_[replacement_.slot], FileDispositionInfo, &removal,
                               sizeof removal);
  }

  void end_replacement() {
    CloseHandle(replacement_.folder);
    replacement_.folder = INVALID_HANDLE_VALUE;
    replacement_.slot = -1;
  }

  // Removes the left-over temporary files of the folder the first time an
  // output file is opened in it (and again after another folder).
  void remove_leftovers_once(HANDLE folder) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(folder, &info)) return;
    const std::uint64_t id = nt::file_id(info);
    if (cleaned_known_ && info.dwVolumeSerialNumber == cleaned_volume_ && id == cleaned_id_) return;
    win32::remove_leftovers(calls_, folder);
    cleaned_known_ = true;
    cleaned_volume_ = info.dwVolumeSerialNumber;
    cleaned_id_ = id;
  }

  // Whether last in folder is a disk file that may be replaced: no
  // directory, reparse point or device, not read-only, not the archive.
  bool replaceable_file(HANDLE folder, const win32::Level& last) const {
    HANDLE h = INVALID_HANDLE_VALUE;
    calls_.open(folder, last.name, last.length, FILE_READ_ATTRIBUTES | SYNCHRONIZE, nt::share_all,
                nt::open_existing, nt::synchronous_io | nt::open_reparse_point, h);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (!known) return false;
    const DWORD refused =
        FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_READONLY;
    if (info.dwFileAttributes & refused) return false;
    return !(archive_known_ && info.dwVolumeSerialNumber == archive_volume_ &&
             nt::file_id(info) == archive_index_);
  }

  // Creates the replacement of last under a fresh temporary name in folder,
  // keeping a handle of folder of its own for the rename.
  bool start_replacement(HANDLE held_folder, const win32::Level& last, FileHandle& handle) {
    HANDLE folder = INVALID_HANDLE_VALUE;
    if (last.length > MAX_PATH || !slot_free() ||
        !DuplicateHandle(GetCurrentProcess(), held_folder, GetCurrentProcess(), &folder, 0, FALSE,
                         DUPLICATE_SAME_ACCESS)) {
      return false;
    }
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
      wchar_t temp[win32::temporary_room];
      const std::size_t length = win32::temporary_name(temp, ++temp_serial_);
      AcquireSRWLockExclusive(&replacement_lock_);
      HANDLE h = INVALID_HANDLE_VALUE;
      const nt::Status status = calls_.open(
          folder, temp, length, GENERIC_READ | GENERIC_WRITE | DELETE | SYNCHRONIZE,
          FILE_SHARE_READ, nt::create_new,
          nt::non_directory_file | nt::synchronous_io | nt::open_reparse_point, h);
      // A slot is free, so keep takes the handle.
      const bool kept = h != INVALID_HANDLE_VALUE && keep(h, handle);
      if (kept) {
        replacement_.slot = handle;
        replacement_.folder = folder;
        for (std::size_t i = 0; i < last.length; ++i) replacement_.name[i] = last.name[i];
        replacement_.length = last.length;
      }
      ReleaseSRWLockExclusive(&replacement_lock_);
      if (kept) return true;
      if (status != nt::object_name_collision) break;
    }
    CloseHandle(folder);
    return false;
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
    command_length_ = length;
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

  bool slot_free() const {
    for (const HANDLE h : files_) {
      if (h == INVALID_HANDLE_VALUE) return true;
    }
    return false;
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
  std::size_t command_length_ = 0;  // its length in bytes
  const char* program_name_ = "";
  const char* argument_string_ = "";
  char own_path_[MAX_PATH * 4];
  HANDLE files_[file_slots];
  DWORD archive_volume_ = 0;
  std::uint64_t archive_index_ = 0;
  bool archive_known_ = false;
  DWORD console_stream_ = STD_OUTPUT_HANDLE;  // where messages go
  nt::Calls calls_;
  win32::Folders folders_;
  Replacement replacement_;
  SRWLOCK replacement_lock_ = SRWLOCK_INIT;  // held while the replacement changes
  unsigned temp_serial_ = 0;
  // The folder whose left-over temporary files were removed last.
  bool cleaned_known_ = false;
  DWORD cleaned_volume_ = 0;
  std::uint64_t cleaned_id_ = 0;
};

BOOL WINAPI on_console_event(DWORD) {
  if (interrupted != nullptr) interrupted->end_interrupted();
  return FALSE;
}

}  // namespace
}  // namespace unvok

int main() {
  unvok::Win32Services sys;
  unvok::unvok_main(sys);
}
