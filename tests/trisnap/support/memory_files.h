// A file system held in memory: each file is a vector of bytes under its
// name, taken exactly as given (no folders, no case folding). Streams opened
// on it are ordinary buffered C streams, so code that reads and writes files
// with the stream calls runs on it unchanged, and nothing reaches the host's
// disk. Tests and fuzz targets bind one to the machine to hand the program
// files and to see what it wrote.
//
// Files behave as on a POSIX disk: "w" truncates the file in place, so a
// stream still open on it sees the truncation; removing a file takes its
// name away while streams open on it keep its bytes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace testing_support {

class MemoryFileSystem final : public platform::FileSystem {
 public:
  using Bytes = std::vector<std::uint8_t>;

  // Modes as std::fopen takes them: 'r' needs the file, 'w' creates or
  // truncates it, 'a' creates it and writes at its end; '+' reads and
  // writes, 'x' (with 'w') refuses a file that exists, 'b' changes nothing.
  // Null with errno ENOENT, EEXIST or EINVAL on failure.
  std::FILE* open(const char* name, const char* mode) override;

  // Names hold no folders, so every folder part of a name is there.
  bool is_folder(const char*) override { return true; }

  // Makes `name` hold `bytes`, in place when it exists.
  void put(std::string_view name, std::span<const std::uint8_t> bytes);

  // The bytes of `name`, or null when there is no such file; valid until
  // the file is removed or the file system goes.
  const Bytes* find(std::string_view name) const;

  // Takes the name away; false when there was none.
  bool remove(std::string_view name);
  bool remove(const char* name) override { return remove(std::string_view(name)); }

 private:
  std::map<std::string, std::shared_ptr<Bytes>, std::less<>> files_;
};

}  // namespace testing_support
