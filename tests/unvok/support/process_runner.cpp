/*
 * Forks a child that reads its standard input from an already unlinked temporary file, collects
 * its standard output through a pipe until end of file, and only then waits for its exit code. A
 * failed pipe or fork gives the default result: exit code -1 and no output.
 */
#include "support/process_runner.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace vok_test {

ProcessResult run_process(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& input, const std::string& folder,
                          const std::vector<std::string>& environment) {
  ProcessResult result;
  int from_child[2];
  if (::pipe(from_child) != 0) return result;
  // The input goes to a file first, so that a child that reads little cannot
  // block the parent on a full pipe.
  std::string input_file = std::filesystem::temp_directory_path() / "vok-input-XXXXXX";
  const int input_fd = ::mkstemp(input_file.data());
  if (input_fd >= 0) {
    (void)!::write(input_fd, input.data(), input.size());
    ::lseek(input_fd, 0, SEEK_SET);
    ::unlink(input_file.c_str());
  }

  const pid_t pid = ::fork();
  if (pid == 0) {
    if (input_fd >= 0) ::dup2(input_fd, STDIN_FILENO);
    ::dup2(from_child[1], STDOUT_FILENO);
    ::close(from_child[0]);
    ::close(from_child[1]);
    // The folder change comes before execv, so a relative program path is looked up from folder.
    // If the change fails the child ends with 127, the same code as a failed execv.
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    for (const auto& entry : environment) ::putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(from_child[1]);
  if (input_fd >= 0) ::close(input_fd);
  char buffer[4096];
  // The pipe is drained before waitpid: a child with more output than the pipe holds would
  // otherwise block in its write and never exit.
  for (;;) {
    const ssize_t n = ::read(from_child[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(from_child[0]);
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace vok_test
