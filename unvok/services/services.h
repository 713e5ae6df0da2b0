// The operating-system service layer of the extractor.
//
// Everything the extractor asks of the operating system goes through this
// interface: the command line and the program's own path, console output and
// the answer to the overwrite question, memory blocks, the archive and output
// files, and the end of the process. One implementation exists per operating
// system (services_posix.cpp, services_win32.cpp); tests use an in-memory one.
// The extractor's logic above it is the same for every build; what differs
// between systems in the extractor's own rules (the path separator, the
// switch characters, how the command line falls into words) is stated by
// conventions().
//
// Errors are values: every call reports failure through its result and shows
// nothing itself.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

using FileHandle = int;

// What open_output found and did.
enum class OpenTaken : std::uint8_t {
  existed,   // the file was there and has been opened unchanged
  created,   // the file was not there and has been created
  replaced,  // the file was there and has been emptied
};

enum class OpenMode : std::uint8_t {
  open_or_create,     // open an existing file, create a missing one
  replace_or_create,  // create the file, emptying an existing one
};

// The system's own conventions, read by the command-line and name rules.
struct Conventions {
  char separator;            // '\\' on Windows, '/' on POSIX
  char drive_mark;           // ':' ends a drive prefix; 0 when the system has none
  const char* switch_chars;  // characters that begin a switch word: "/-" or "-"
  const char* program_name;  // the name the usage text shows: "UNVOK" or "unvok"
  bool word_per_argument;    // true: every argument is one word, spaces included;
                             // false: the argument string is split on spaces
};

class Services {
 public:
  virtual ~Services() = default;

  virtual Conventions conventions() const = 0;

  // The command line as argument strings: argument(0) is the program name as
  // typed. With conventions().word_per_argument false there is exactly one
  // further argument, the raw argument string.
  virtual int argument_count() const = 0;
  virtual const char* argument(int index) const = 0;

  // The full path of the running executable, or nullptr when it cannot be had.
  virtual const char* own_path() = 0;

  // Writes the bytes to the console in full.
  virtual void write_console(const char* text, std::size_t length) = 0;

  // Reads one answer line into buffer: the number of bytes read, 0 at the end
  // of input, -1 on a read error.
  virtual long read_answer(char* buffer, std::size_t capacity) = 0;

  // A memory block of size bytes, or nullptr when it cannot be had.
  virtual void* reserve(std::size_t size) = 0;
  virtual void release(void* block) = 0;

  // Opens an existing file for reading only; false when it cannot be opened.
  virtual bool open_archive(const char* name, FileHandle& handle) = 0;

  // Reads up to size bytes: the number read, 0 at the end of the file, -1 on
  // a read error.
  virtual long read(FileHandle handle, void* buffer, std::size_t size) = 0;

  // Moves the file position by a signed distance from the current position.
  virtual void seek(FileHandle handle, std::int32_t distance) = 0;

  // Makes a directory; a failure is not reported (a later create fails).
  virtual void make_directory(const char* name) = 0;

  // Opens or creates an output file for writing; false when it cannot be had.
  virtual bool open_output(const char* name, OpenMode mode, FileHandle& handle,
                           OpenTaken& taken) = 0;

  // Writes all size bytes; false on an error or a short write (a full disk).
  virtual bool write(FileHandle handle, const void* buffer, std::size_t size) = 0;

  // Gives the file the stored local date and time (packed date and time of the
  // archive header) as its last-write time; other time stamps stay.
  virtual void set_file_time(FileHandle handle, std::uint16_t date, std::uint16_t time) = 0;

  virtual void close(FileHandle handle) = 0;

  // Ends the process with the exit code; never returns.
  [[noreturn]] virtual void exit_process(int code) = 0;
};

}  // namespace unvok
