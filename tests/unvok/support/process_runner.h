// Runs a program as a child process: arguments, standard input text, working
// folder; returns its exit code and everything it wrote to standard output.
#pragma once

#include <string>
#include <vector>

namespace vok_test {

struct ProcessResult {
  int exit_code = -1;     // -1 when the child did not exit normally
  std::string output;     // standard output
};

// environment: extra "NAME=value" entries for the child.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const std::string& folder,
                          const std::vector<std::string>& environment = {});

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
