// In-memory service layer for running the whole extractor inside a test (or a
// fuzz target).
//
//   vok_test::MemoryServices sys;
//   sys.set_arguments({"unvok", "A.VOK", "OUT"});
//   sys.add_file("A.VOK", archive_bytes);
//   sys.set_target("OUT/");          // any name outside OUT/ is refused
//   int code = vok_test::run_extractor(sys);
//   sys.file("OUT/A.TXT"), sys.console(), sys.log() ...
//
// Files and directories live in maps; every access is recorded in log() as
// one line ("open_archive A.VOK", "create OUT/A.TXT", "write OUT/A.TXT 120",
// ...). Every fault a test needs is a knob of this one layer: a failing
// reservation, read or write, archive reads in chosen loads, an archive that
// cannot be positioned, a target folder where nothing new can be made, links
// in the tree, answers that cannot be read, a console that cannot be written.
// A file being replaced is written aside and takes the old file's place at
// close ("abandon NAME" drops it and keeps the old file); no level below the
// target passes through a link, and none is opened. Standard input is the file
// standard_input_name, standard output the file standard_output_name, and
// folder dates are kept apart (directory_date). Answers to the overwrite
// question are fed as text. exit_process ends the run as the process's end
// would: it jumps back to run_extractor, which returns the exit code, and the
// extractor's frames are left as they stand (nothing is thrown through the
// extractor, which is built without exceptions; its frames hold no object
// with a destructor, and its memory blocks are this layer's). unvok_main
// starts every run from a fresh program-wide record.
//
// Fuzz targets run the extractor thousands of times a second: they turn off
// the log lines of the data path (reservations, reads, seeks, writes, dates,
// closes), keeping those of names, answers and the exit, and every layer
// takes its memory blocks from blocks of the same size that earlier layers
// of the process released. Its files, folders, open files and log lines
// reuse the nodes and storage that earlier layers left, and new files the
// bytes' storage of earlier files (spare_bytes below): a file of megabytes
// then grows into storage that is already there instead of into fresh
// pages, and a run needs hardly any fresh memory. What layers leave is kept
// for the whole process, so layers are made and used by one thread only.
#pragma once

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "services/services.h"
#include "support/refused_sizes.h"

namespace vok_test {

// Byte storage kept for the next user in this process: spare_bytes() is
// empty, with the capacity of storage an earlier user gave back with
// keep_bytes() (or none). Every layer's files go back at its end; a caller
// that builds a large byte string run after run may take and give back too.
std::vector<std::uint8_t> spare_bytes();
void keep_bytes(std::vector<std::uint8_t>&& bytes);

class MemoryServices final : public unvok::Services {
 public:
  struct File {
    std::vector<std::uint8_t> bytes;
    std::uint16_t date = 0;  // last set_file_time
    std::uint16_t time = 0;
    bool dated = false;
    bool operator==(const File&) const = default;
  };

  MemoryServices();
  ~MemoryServices() override;

  // The command line: argument(0) is the program name.
  void set_arguments(std::vector<std::string> arguments);
  // A POSIX-like layout by default; tests of other conventions may change it.
  void set_conventions(const unvok::Conventions& conventions) { conventions_ = conventions; }
  void set_own_path(std::string path);

  void add_file(const std::string& name, std::vector<std::uint8_t> bytes);
  void add_file(const std::string& name, const std::uint8_t* data, std::size_t size);
  void add_directory(const std::string& name);
  // A link at name (to anywhere): nothing may be made or opened through it.
  void add_link(const std::string& name) { add_name(links_, name); }
  // Output names (files and directories) must begin with this prefix; others
  // are refused and counted. Empty: everything is allowed.
  void set_target(std::string prefix) { target_ = std::move(prefix); }

  // The reservation with this 1-based number fails (0: none), or every
  // reservation of exactly this size fails (up to RefusedSizes::capacity
  // sizes).
  void fail_reservation_number(int number) { fail_number_ = number; }
  void fail_reservation_size(std::size_t size);
  // Reads of the archive fail once this many bytes have been delivered.
  void fail_read_after(std::size_t bytes) { read_limit_ = bytes; }
  // Writes of output files fail once this many bytes have been written.
  void fail_write_after(std::size_t bytes) { write_limit_ = bytes; }
  // Answer lines for ask_yes_no, separated by '\n'.
  void feed_answers(const std::string& text) { answers_ += text; }
  // Every read of an answer to the overwrite question fails.
  void fail_answers() { fail_answers_ = true; }
  // Reads of the archive deliver at most these many bytes, the sizes used in
  // turn; when the list is shorter than the run, the sizes from repeat_from
  // on are used in turn again (by default the last one repeats). A size of 0
  // does not limit that read; an empty list limits none.
  void set_load_sizes(std::vector<std::size_t> sizes, std::size_t repeat_from = SIZE_MAX);
  // Below this prefix no file or directory can be created, as in a folder
  // without write permission: existing files can still be found, but not
  // replaced, since a replacement is a new file in the folder. Empty:
  // everything may be created.
  void make_read_only(std::string prefix) { read_only_ = std::move(prefix); }
  // False: reservations, reads, seeks, writes, dates and closes are not
  // logged (their failures still are).
  void log_data_calls(bool on) { log_data_ = on; }
  // Every write to the console fails (a full standard output); the text
  // still reaches console(), so a test sees what was tried.
  void fail_console() { fail_console_ = true; }
  // Every seek fails and leaves the position, as on a pipe.
  void make_unseekable() { unseekable_ = true; }
  // The environment variable's value.
  void set_environment(const std::string& name, const std::string& value) {
    environment_[name] = value;
  }
  // The descriptor can be read and holds this text.
  void set_descriptor_text(int descriptor, const std::string& text) {
    descriptors_[descriptor] = text;
  }
  // The process has a terminal, where this text is typed (an empty one: no
  // terminal); its reads fail with fail_terminal.
  void set_terminal_text(const std::string& text) { terminal_ = text; }
  void fail_terminal() { fail_terminal_ = true; }
  // The prompts shown on the terminal.
  const std::string& terminal_prompts() const { return prompts_; }

  // The system converts this code page with these characters of the bytes
  // 0 to 255; it converts no other.
  void add_code_page(std::uint16_t number, const std::vector<std::uint16_t>& characters) {
    code_pages_[number] = characters;
  }

  // The archive a run reads from standard input is the file of this name;
  // what it writes to standard output is the file standard_output_name.
  static constexpr const char* standard_input_name = "<standard input>";
  static constexpr const char* standard_output_name = "<standard output>";
  // Whether messages were sent to standard error.
  bool messages_on_error() const { return messages_on_error_; }
  // The last date given to a directory (nullptr when it got none).
  const File* directory_date(const std::string& name) const;

  const File* file(const std::string& name) const;
  // Exchanges the bytes of a file (an empty one when there is none) with
  // bytes: a caller keeps what a run wrote, and the layer keeps the storage
  // the caller gave.
  void swap_bytes(const std::string& name, std::vector<std::uint8_t>& bytes);
  std::string file_text(const std::string& name) const;
  bool has_directory(const std::string& name) const { return directories_.count(name) != 0; }
  using FileMap = std::map<std::string, File, std::less<>>;
  const FileMap& files() const { return files_; }
  const std::string& console() const { return console_; }
  const std::vector<std::string>& log() const { return log_; }
  int refused() const { return refused_; }
  std::vector<std::size_t> reservations() const { return reserved_sizes_; }
  int open_handles() const { return static_cast<int>(open_.size()); }

  // unvok::Services
  unvok::Conventions conventions() const override { return conventions_; }
  int argument_count() const override;
  const char* argument(int index) const override;
  const char* own_path() override;
  bool write_console(const char* text, std::size_t length) override;
  long read_answer(char* buffer, std::size_t capacity) override;
  bool code_page_characters(std::uint16_t code_page, std::uint16_t characters[256]) override;
  bool environment(const char* name, char* buffer, std::size_t capacity) override;
  long read_descriptor_line(int descriptor, char* buffer, std::size_t capacity) override;
  long ask_on_terminal(const char* prompt, char* buffer, std::size_t capacity) override;
  void* reserve(std::size_t size) override;
  void release(void* block) override;
  bool open_archive(const char* name, unvok::FileHandle& handle) override;
  long read(unvok::FileHandle handle, void* buffer, std::size_t size) override;
  bool file_size(unvok::FileHandle handle, std::uint64_t& size) override;
  bool seek(unvok::FileHandle handle, std::int32_t distance) override;
  bool make_directory(const char* name, std::size_t target_length) override;
  bool open_output(const char* name, std::size_t target_length, unvok::OpenMode mode,
                   unvok::FileHandle& handle, unvok::OpenTaken& taken) override;
  bool write(unvok::FileHandle handle, const void* buffer, std::size_t size) override;
  void set_file_time(unvok::FileHandle handle, std::uint16_t date, std::uint16_t time) override;
  bool close(unvok::FileHandle handle) override;
  void abandon_output(unvok::FileHandle handle) override;
  long command_text_to_utf8(const char* text, std::size_t length, char* out,
                            std::size_t capacity) override;
  bool open_standard_input(unvok::FileHandle& handle) override;
  bool open_standard_output(unvok::FileHandle& handle) override;
  void messages_to_standard_error() override;
  void set_directory_time(const char* name, std::size_t target_length, std::uint16_t date,
                          std::uint16_t time) override;
  [[noreturn]] void exit_process(int code) override;

 private:
  friend int run_extractor(MemoryServices& sys);

  struct Open {
    std::string name;
    std::int64_t position = 0;
    bool output = false;
    bool replacing = false;  // writes go to replacement
    File replacement;
    const File* archive = nullptr;  // the file read (entries of files_ stay in place)
  };

  using NameSet = std::set<std::string, std::less<>>;
  using OpenMap = std::map<int, Open>;
  struct Spares;
  static Spares& spares();

  bool allowed(std::string_view name);
  bool read_only(std::string_view name) const;
  // Whether a link stands at the name or at a level below the target on the
  // way to it.
  bool through_link(std::string_view name, std::size_t target_length) const;
  // The file of this name, made (empty) when there is none.
  File& file_entry(std::string_view name);
  void add_name(NameSet& names, std::string_view name);
  Open& open_entry(int handle);
  OpenMap::iterator close_entry(OpenMap::iterator it);
  // Appends a log line made of the parts.
  void note(std::string_view a, std::string_view b = {}, std::string_view c = {},
            std::string_view d = {});
  File& written(Open& open) { return open.replacing ? open.replacement : file_entry(open.name); }

  unvok::Conventions conventions_;
  std::vector<std::string> arguments_;
  std::string own_path_;
  bool has_own_path_ = false;
  FileMap files_;
  NameSet directories_;
  NameSet links_;
  OpenMap open_;
  int next_handle_ = 3;
  std::string target_;
  std::string console_;
  std::string answers_;
  std::vector<std::string> log_;
  int refused_ = 0;
  int fail_number_ = 0;
  RefusedSizes fail_sizes_;
  std::vector<std::size_t> reserved_sizes_;
  struct Block {
    std::size_t size;
    std::unique_ptr<std::uint8_t[]> bytes;
  };
  std::vector<Block> blocks_;
  bool log_data_ = true;
  std::size_t read_limit_ = SIZE_MAX;
  std::size_t read_total_ = 0;
  std::size_t write_limit_ = SIZE_MAX;
  std::size_t write_total_ = 0;
  std::vector<std::size_t> load_sizes_;
  std::size_t repeat_from_ = 0;
  std::size_t reads_ = 0;
  std::string read_only_;
  bool fail_answers_ = false;
  bool fail_console_ = false;
  bool unseekable_ = false;
  std::map<std::uint16_t, std::vector<std::uint16_t>> code_pages_;
  std::map<std::string, std::string> environment_;
  std::map<int, std::string> descriptors_;
  std::string terminal_;
  std::string prompts_;
  bool fail_terminal_ = false;
  std::jmp_buf run_end_;  // where exit_process returns to run_extractor
  bool running_ = false;  // run_extractor is running the extractor
  int exit_code_ = -1;    // the code exit_process was given
  bool messages_on_error_ = false;
  FileMap directory_dates_;
};

// Runs the extractor over the in-memory services and returns the exit code.
// The program-wide record lets go of the services afterwards.
int run_extractor(MemoryServices& sys);

}  // namespace vok_test
