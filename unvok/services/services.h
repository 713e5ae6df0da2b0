// The operating-system service layer of the extractor.
//
// Everything the extractor asks of the operating system goes through this
// interface: the command line and the program's own path, console output and
// the answer to the overwrite question, memory blocks, the archive and output
// files, and the end of the process. One implementation exists per operating
// system (system/posix.cpp, system/win32.cpp); tests use an in-memory one.
// The extractor's logic above it is the same for every build; what differs
// between systems in the extractor's own rules (the path separator, the
// switch characters, how the command line falls into words) is stated by
// conventions().
//
// Errors are values: every call reports failure through its result and shows
// nothing itself.
//
// Output names are passed whole (target path, open directories, stored name)
// with the length of the target path in front of them. The target path is the
// user's and is taken as given; every level below it is made or entered
// without following a link, and only regular files are opened for output, so
// nothing the target folder already holds can lead a write outside it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

using FileHandle = int;

// What open_output found and did.
enum class OpenTaken : std::uint8_t {
  existed,   // a regular file was there; it is left unopened and unchanged
  created,   // the file was not there and has been created
  replaced,  // the file was there; a replacement is being written
};

enum class OpenMode : std::uint8_t {
  open_or_create,     // leave an existing file alone, create a missing one
  replace_or_create,  // create the file, replacing an existing one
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

  // Writes the bytes to the console in full; false when they could not all be
  // written (a full or closed output).
  virtual bool write_console(const char* text, std::size_t length) = 0;

  // Reads one answer line into buffer: the number of bytes read, 0 at the end
  // of input, -1 on a read error.
  virtual long read_answer(char* buffer, std::size_t capacity) = 0;

  // The value of the environment variable into buffer with its NUL (its
  // first capacity - 1 bytes); false when it is not set.
  virtual bool environment(const char* name, char* buffer, std::size_t capacity) = 0;

  // Reads one line from an open descriptor the user named: its bytes without
  // the line end into buffer with a NUL (the first capacity - 1 of them),
  // the number kept; -1 when the descriptor cannot be read (or the system
  // has no such descriptors).
  virtual long read_descriptor_line(int descriptor, char* buffer, std::size_t capacity) = 0;

  // Shows the prompt on the terminal (not on standard output) and reads one
  // line there without showing what is typed, as for a password: like
  // read_descriptor_line; -1 when the process has no terminal, -2 when it
  // could not be read. The terminal is left as it was.
  virtual long ask_on_terminal(const char* prompt, char* buffer, std::size_t capacity) = 0;

  // The characters of the bytes 0 to 255 in a single-byte DOS code page
  // (its number, as 866), each a character of the Basic Multilingual Plane;
  // 0xFFFD for a byte the code page leaves undefined. False when the system
  // cannot convert that code page.
  virtual bool code_page_characters(std::uint16_t code_page, std::uint16_t characters[256]) = 0;

  // A memory block of size bytes, or nullptr when it cannot be had.
  virtual void* reserve(std::size_t size) = 0;
  virtual void release(void* block) = 0;

  // Opens an existing file for reading only; false when it cannot be opened.
  virtual bool open_archive(const char* name, FileHandle& handle) = 0;

  // Reads up to size bytes: the number read, 0 at the end of the file, -1 on
  // a read error.
  virtual long read(FileHandle handle, void* buffer, std::size_t size) = 0;

  // The size of a file that can be positioned; false for a pipe or anything
  // else whose size is not known.
  virtual bool file_size(FileHandle handle, std::uint64_t& size) = 0;

  // Moves the file position by a signed distance from the current position;
  // false when the file cannot be positioned (a pipe), the position unchanged.
  virtual bool seek(FileHandle handle, std::int32_t distance) = 0;

  // Makes the directory name below the target (see above). False when a link,
  // or anything else that must not be entered, stands at the name; any other
  // failure is not reported (a directory that is there already is used, and
  // a later create below one that could not be made fails).
  virtual bool make_directory(const char* name, std::size_t target_length) = 0;

  // Opens an output file below the target for writing. open_or_create creates
  // a missing file (created) and leaves an existing regular file unopened
  // (existed, no handle). replace_or_create creates a missing file, or writes
  // a replacement of an existing one under a temporary name in the same
  // folder, which takes the old file's place when close is called (replaced).
  // False when the file cannot be had: also when a link, a directory, a FIFO
  // or a device stands at the name, or the name is the archive being read.
  virtual bool open_output(const char* name, std::size_t target_length, OpenMode mode,
                           FileHandle& handle, OpenTaken& taken) = 0;

  // Writes all size bytes; false on an error or a short write (a full disk).
  virtual bool write(FileHandle handle, const void* buffer, std::size_t size) = 0;

  // Gives the file the stored local date and time (packed date and time of the
  // archive header) as its last-write time; other time stamps stay.
  virtual void set_file_time(FileHandle handle, std::uint16_t date, std::uint16_t time) = 0;

  // Closes a file; a replacement takes the place of the file it replaces.
  // False when a replacement could not take that place (its folder refused
  // the rename, say): the replacement is removed and the old file stays as
  // it was. A file that was not replacing another always gives true.
  virtual bool close(FileHandle handle) = 0;

  // Closes an output file whose data did not come to its end: a replacement
  // is removed and the old file stays as it was; a created file stays as
  // far as it was written.
  virtual void abandon_output(FileHandle handle) = 0;

  // A text of the command line (length bytes) in UTF-8, the character set
  // of the names the extractor composes, into out (capacity bytes, NUL
  // included): the length written, or -1 when it does not convert or fit.
  // A system whose command line is UTF-8 already copies it.
  virtual long command_text_to_utf8(const char* text, std::size_t length, char* out,
                                    std::size_t capacity) = 0;

  // The process's standard input as the archive: read like any archive,
  // positioned only when it is a file; false when it cannot be had.
  virtual bool open_standard_input(FileHandle& handle) = 0;

  // The process's standard output for the entries' data: written with
  // write(), never dated, closed or replaced.
  virtual bool open_standard_output(FileHandle& handle) = 0;

  // From now on write_console writes to standard error, so that standard
  // output carries only data.
  virtual void messages_to_standard_error() = 0;

  // Gives the directory name below the target (see above) the stored local
  // date and time as its last-write time, without passing through a link at
  // any level below the target; a failure is not reported.
  virtual void set_directory_time(const char* name, std::size_t target_length,
                                  std::uint16_t date, std::uint16_t time) = 0;

  // Ends the process with the exit code; never returns. A replacement still
  // being written is removed first.
  [[noreturn]] virtual void exit_process(int code) = 0;
};

}  // namespace unvok
