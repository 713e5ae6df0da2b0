// Runs a program as a child process: arguments, standard input text, working
// folder; returns its exit code and everything it wrote to standard output.
#pragma once

#include <string>
#include <vector>

namespace vok_test {

struct ProcessResult {
  int exit_code = -1;  // -1 when the child did not exit normally
  std::string output;  // standard output
};

// environment: extra "NAME=value" entries for the child.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const std::string& folder,
                          const std::vector<std::string>& environment = {});

}  // namespace vok_test
