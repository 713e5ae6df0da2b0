// Helpers for the end-to-end tests of the built unvok program: a fresh
// temporary folder as the working folder, archives written into it, the
// program run there with answers on standard input.
#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/files.h"
#include "support/process_runner.h"

namespace vok_test {

// A test run in a folder of its own. Names given to the methods are relative to that folder, and
// so are paths in the program's arguments, because run() makes it the working folder. Inputs are
// laid out with write() and make_folder() before run(), and the results are looked at afterwards.
// The methods are const because they change the disk, not the object.
struct BinaryRun {
  TempFolder folder;

  void write(const std::string& name, const Bytes& bytes) const {
    write_file(folder / name, bytes);
  }
  void make_folder(const std::string& name) const {
    // Missing parents are created too, and a folder that already exists is no error.
    std::filesystem::create_directories(folder / name);
  }
  bool exists(const std::string& name) const {
    // symlink_status does not follow a link, so a link whose target is missing still counts as
    // existing.
    return std::filesystem::exists(std::filesystem::symlink_status(folder / name));
  }
  Bytes read(const std::string& name) const { return read_file(folder / name); }
  std::string text(const std::string& name) const {
    const Bytes b = read(name);
    return std::string(b.begin(), b.end());
  }
  // Names in the folder, recursively, sorted ("OUT", "OUT/A.TXT", ...).
  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder.path())) {
      names.push_back(std::filesystem::relative(e.path(), folder.path()).string());
    }
    // Directory iteration has no specified order, so sorting is what makes the list comparable
    // with a fixed one.
    std::sort(names.begin(), names.end());
    return names;
  }
  ProcessResult run(const std::vector<std::string>& arguments,
                    const std::string& answers = "") const {
    return run_process(UNVOK_BINARY, arguments, answers, folder.path());
  }
};

inline const std::string usage_lines =
    "\r\nUsage:  unvok <archive name> [-o] [-q] [-l] [-t] [-g<password>] [<path>]\r\n"
    "Where:\r\n"
    "      <archive name> is the name of the compressed archive file\r\n"
    "      <path> is the location to put the extracted files\r\n"
    "      -o = Overwrite existing files when extracting\r\n"
    "      -q = Quiet, do not display messages\r\n"
    "      -l = List the files of the archive, extract nothing\r\n"
    "      -t = Test the files of the archive, write nothing\r\n"
    "      -g<password> = use password on Garbled archive\r\n"
    "\r\n"
    "Please refer to the VOK program and documentation for more information.\r\n"
    "\r\n";

inline bool starts_with(const std::string& text, const std::string& start) {
  // compare() clips the count to the length of text, so a text shorter than start simply compares
  // unequal.
  return text.compare(0, start.size(), start) == 0;
}
inline bool ends_with(const std::string& text, const std::string& end) {
  // The size test must come first: with "ab" and "abc" the unsigned subtraction would wrap, and
  // compare() would throw for a position past the end.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace vok_test
