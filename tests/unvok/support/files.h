// Files of the host system for the tests: whole-file reads and writes, and a
// fresh temporary folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

// The whole file; empty when it cannot be read.
Bytes read_file(const std::string& path);

// Writes the file anew; false when it cannot be written in full.
bool write_file(const std::string& path, const Bytes& bytes);

// A fresh empty folder under the system's temporary folder, removed by the
// destructor with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace vok_test
