// The extractor's service layer for Windows, on the Win32 API, and the
// program's entry.
//
// The command line is the process's raw command line: the program name, then
// the argument string, which the extractor takes apart on spaces itself.
// Messages go to standard output and the overwrite answer comes from standard
// input, so both can be redirected. Open files are Win32 handles kept in a
// small table whose index is the extractor's file handle.
#include <windows.h>

#include <cstddef>
#include <cstdint>

#include "frontend/run.h"
#include "services/dos_time.h"
#include "services/services.h"

namespace unvok {
namespace {

// The upper case of an ASCII letter; every other byte unchanged.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c; }

bool same_letters(const char* a, std::size_t length, const char* word) {
  std::size_t i = 0;
  for (; i < length && word[i] != '\0'; ++i) {
    if (upper(a[i]) != word[i]) return false;
  }
  return i == length && word[i] == '\0';
}

// Whether the last component of name is one of the system's reserved device
// names (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, CONIN$, CONOUT$), with or
// without an extension and trailing spaces. Such a name reaches a device, not
// a file in the target directory, so it is never created.
bool names_device(const char* name) {
  const char* last = name;
  for (const char* p = name; *p != '\0'; ++p) {
    if (*p == '\\' || *p == '/' || *p == ':') last = p + 1;
  }
  std::size_t length = 0;
  while (last[length] != '\0' && last[length] != '.') ++length;
  while (length > 0 && last[length - 1] == ' ') --length;

  static const char* const plain[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : plain) {
    if (same_letters(last, length, device)) return true;
  }
  if (length == 4 && (same_letters(last, 3, "COM") || same_letters(last, 3, "LPT"))) {
    const unsigned char digit = static_cast<unsigned char>(last[3]);
    // '1'..'9' and the superscript digits one, two and three of code page 1252
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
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

  void write_console(const char* text, std::size_t length) override {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) return;
    while (length > 0) {
      DWORD written = 0;
      const DWORD part = length > 0x10000 ? 0x10000 : static_cast<DWORD>(length);
      if (!WriteFile(out, text, part, &written, nullptr) || written == 0) return;
      text += written;
      length -= written;
    }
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

  void* reserve(std::size_t size) override { return HeapAlloc(GetProcessHeap(), 0, size); }

  void release(void* block) override {
    if (block != nullptr) HeapFree(GetProcessHeap(), 0, block);
  }

  bool open_archive(const char* name, FileHandle& handle) override {
    const HANDLE h = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    return keep(h, handle);
  }

  long read(FileHandle handle, void* buffer, std::size_t size) override {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return -1;
    const DWORD want = size > 0x40000000 ? 0x40000000 : static_cast<DWORD>(size);
    DWORD got = 0;
    if (!ReadFile(h, buffer, want, &got, nullptr)) return -1;
    return static_cast<long>(got);
  }

  void seek(FileHandle handle, std::int32_t distance) override {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return;
    // The high half sign-extends the distance, so a backward move works in
    // files of any size.
    LONG high = distance < 0 ? -1 : 0;
    SetFilePointer(h, distance, &high, FILE_CURRENT);
  }

  void make_directory(const char* name) override {
    if (names_device(name)) return;
    CreateDirectoryA(name, nullptr);
  }

  bool open_output(const char* name, OpenMode mode, FileHandle& handle, OpenTaken& taken) override {
    if (names_device(name)) return false;
    const DWORD disposition = mode == OpenMode::open_or_create ? OPEN_ALWAYS : CREATE_ALWAYS;
    const HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                 disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Both dispositions report an existing file through the last error.
    const bool existed = h != INVALID_HANDLE_VALUE && GetLastError() == ERROR_ALREADY_EXISTS;
    if (!keep(h, handle)) return false;
    if (!existed) {
      taken = OpenTaken::created;
    } else {
      taken = mode == OpenMode::open_or_create ? OpenTaken::existed : OpenTaken::replaced;
    }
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
    DosTime valid;
    if (h == INVALID_HANDLE_VALUE || !unpack_dos_time(date, time, valid)) return;
    FILETIME local;
    SYSTEMTIME local_parts;
    SYSTEMTIME universal_parts;
    FILETIME universal;
    if (!DosDateTimeToFileTime(date, time, &local) || !FileTimeToSystemTime(&local, &local_parts) ||
        !TzSpecificLocalTimeToSystemTime(nullptr, &local_parts, &universal_parts) ||
        !SystemTimeToFileTime(&universal_parts, &universal)) {
      return;
    }
    SetFileTime(h, nullptr, nullptr, &universal);
  }

  void close(FileHandle handle) override {
    const HANDLE h = file(handle);
    if (h == INVALID_HANDLE_VALUE) return;
    CloseHandle(h);
    files_[handle] = INVALID_HANDLE_VALUE;
  }

  [[noreturn]] void exit_process(int code) override { ExitProcess(static_cast<UINT>(code)); }

 private:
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
};

}  // namespace
}  // namespace unvok

int main() {
  unvok::Win32Services sys;
  unvok::unvok_main(sys);
}
