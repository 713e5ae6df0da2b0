// A service layer in front of the in-memory one that adds the faults and load
// patterns it does not offer itself:
//
//   vok_test::MemoryServices sys;            // set up as usual
//   vok_test::FaultServices faults(sys);
//   faults.set_load_sizes({40, 1, 7});       // archive reads of 40, 1, 7, 1, 7, ... bytes
//   faults.make_read_only("OUT/");           // nothing new can be made below OUT/
//   faults.fail_answers();                   // every read of an answer is an error
//   int code = vok_test::run_extractor(faults);
//
// Everything else goes to the in-memory layer unchanged, so its log, files,
// console and its refusal of names outside the target stay the record of the
// run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "services/services.h"
#include "support/memory_services.h"

namespace vok_test {

class FaultServices final : public unvok::Services {
 public:
  explicit FaultServices(MemoryServices& inner) : inner_(inner) {}

  // Reads of the archive deliver at most these many bytes, the sizes used in
  // turn; the last one repeats when the list is shorter than the run. A size
  // of 0 does not limit that read.
  void set_load_sizes(std::vector<std::size_t> sizes) { load_sizes_ = std::move(sizes); }
  // Below this prefix no file or directory can be created, as in a folder
  // without write permission: existing files can still be opened and
  // replaced. Empty: everything may be created.
  void make_read_only(std::string prefix) { read_only_ = std::move(prefix); }
  // Every read of an answer to the overwrite question fails.
  void fail_answers() { fail_answers_ = true; }

  // unvok::Services
  unvok::Conventions conventions() const override { return inner_.conventions(); }
  int argument_count() const override { return inner_.argument_count(); }
  const char* argument(int index) const override { return inner_.argument(index); }
  const char* own_path() override { return inner_.own_path(); }
  void write_console(const char* text, std::size_t length) override {
    inner_.write_console(text, length);
  }
  long read_answer(char* buffer, std::size_t capacity) override;
  void* reserve(std::size_t size) override { return inner_.reserve(size); }
  void release(void* block) override { inner_.release(block); }
  bool open_archive(const char* name, unvok::FileHandle& handle) override {
    return inner_.open_archive(name, handle);
  }
  long read(unvok::FileHandle handle, void* buffer, std::size_t size) override;
  void seek(unvok::FileHandle handle, std::int32_t distance) override {
    inner_.seek(handle, distance);
  }
  void make_directory(const char* name) override;
  bool open_output(const char* name, unvok::OpenMode mode, unvok::FileHandle& handle,
                   unvok::OpenTaken& taken) override;
  bool write(unvok::FileHandle handle, const void* buffer, std::size_t size) override {
    return inner_.write(handle, buffer, size);
  }
  void set_file_time(unvok::FileHandle handle, std::uint16_t date,
                     std::uint16_t time) override {
    inner_.set_file_time(handle, date, time);
  }
  void close(unvok::FileHandle handle) override { inner_.close(handle); }
  [[noreturn]] void exit_process(int code) override { inner_.exit_process(code); }

 private:
  bool read_only(const std::string& name) const;

  MemoryServices& inner_;
  std::vector<std::size_t> load_sizes_;
  std::size_t reads_ = 0;
  std::string read_only_;
  bool fail_answers_ = false;
};

}  // namespace vok_test
