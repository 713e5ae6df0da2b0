// Helpers for the tests that run the whole extractor in-process over the
// in-memory services: an archive A.VOK, the command line "unvok A.VOK OUT"
// and an existing, empty target folder OUT.
#pragma once

#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_services.h"
#include "support/test_data.h"

namespace vok_test {

struct InProcessRun {
  MemoryServices sys;
  int code = -1;

  explicit InProcessRun(const Bytes& archive, std::vector<std::string> extra_arguments = {}) {
    std::vector<std::string> args = {"unvok", "A.VOK", "OUT"};
    args.insert(args.end(), extra_arguments.begin(), extra_arguments.end());
    sys.set_arguments(args);
    sys.add_file("A.VOK", archive);
    sys.add_directory("OUT");
    sys.set_target("OUT/");
  }

  InProcessRun& go() {
    code = run_extractor(sys);
    return *this;
  }

  Bytes out(const std::string& name) const {
    const auto* f = sys.file("OUT/" + name);
    return f == nullptr ? Bytes{} : f->bytes;
  }
  bool has(const std::string& name) const { return sys.file("OUT/" + name) != nullptr; }
  // Number of output files written under OUT/.
  int output_files() const {
    int n = 0;
    for (const auto& [name, file] : sys.files()) n += name.rfind("OUT/", 0) == 0 ? 1 : 0;
    return n;
  }
};

// The same, for code outside a TEST body (where gtest's own Run() hides it).
using Run = InProcessRun;

inline const std::string banner = "\r\nUNVOK  extracts the files of a VOK archive\r\n";
inline const std::string damaged_text = "\r\nThere is a problem with the compressed file\r\n";
inline const std::string hint_text =
    "\r\nYou should use the full VOK program to read this file\r\n";
inline const std::string crc_text = "\r\n     Error - This file failed CRC check.\r\n";
inline const std::string extracting = "\r\n      Extracting file: ";

}  // namespace vok_test
