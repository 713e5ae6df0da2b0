/*
 * Reads and writes whole files in binary mode, and ties a temporary folder's life to an object.
 */
#include "support/files.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace vok_test {

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only at the flush; a failed open shows here too.
  return static_cast<bool>(out.flush());
}

TempFolder::TempFolder() {
  std::string pattern = std::filesystem::temp_directory_path() / "vok-test-XXXXXX";
  // mkdtemp replaces the X's in place; if it fails, path_ stays empty and the destructor removes
  // nothing.
  if (::mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

}  // namespace vok_test
