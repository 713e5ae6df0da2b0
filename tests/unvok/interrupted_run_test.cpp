// A run that is ended from outside leaves nothing behind: SIGINT, SIGTERM,
// SIGHUP and SIGQUIT in the middle of a replacement remove its temporary file
// and end the program with the signal's own status; a console that goes away
// (`| head -c 1`) costs only the messages, and the run extracts everything.
// The archive comes through a FIFO that the test feeds, so each signal lands
// while the program waits for the entry's data, and the test waits for what
// the program did (the temporary file appearing), never for a time.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

// The program started in folder with the arguments, standard output going to
// output_fd, standard input empty, no core file.
pid_t start_unvok(const std::string& folder, const std::vector<std::string>& arguments,
                  int output_fd) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  const int null_fd = ::open("/dev/null", O_RDONLY);
  ::dup2(null_fd, STDIN_FILENO);
  ::dup2(output_fd, STDOUT_FILENO);
  const struct rlimit no_core = {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  if (::chdir(folder.c_str()) != 0) ::_exit(127);
  std::vector<char*> argv = {const_cast<char*>(UNVOK_BINARY)};
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(UNVOK_BINARY, argv.data());
  ::_exit(127);
}

// Writes all bytes to the descriptor; false when they could not be written.
bool write_all(int fd, const std::uint8_t* at, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, at, size);
    if (n <= 0) return false;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The size of the first temporary replacement file in folder, -1 when there
// is none.
long temporary_size(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return -1;
  long size = -1;
  while (const dirent* e = ::readdir(dir)) {
    if (std::strncmp(e->d_name, ".unvok-", 7) != 0) continue;
    struct stat st;
    if (::stat((folder + "/" + e->d_name).c_str(), &st) == 0) size = static_cast<long>(st.st_size);
    break;
  }
  ::closedir(dir);
  return size;
}

// Ignores SIGPIPE for its lifetime, so that a writer to a pipe whose reader
// went away sees the error instead of ending the test.
class PipeSignalIgnored {
 public:
  PipeSignalIgnored() : before_(::signal(SIGPIPE, SIG_IGN)) {}
  ~PipeSignalIgnored() { ::signal(SIGPIPE, before_); }
  PipeSignalIgnored(const PipeSignalIgnored&) = delete;
  PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

 private:
  sighandler_t before_;
};

TEST(InterruptedRun, EachEndingSignalRemovesTheTemporaryFileAndEndsByThatSignal) {
  PipeSignalIgnored pipe_signal;
  const Bytes data = noise(200000, 3);
  ArchiveBuilder b;
  const Bytes archive = b.stored("F.TXT", data).end().take();
  // Three loads of the input, so that a full output buffer has been written
  // to the temporary file when the program waits for the rest.
  const std::size_t fed = 60000;
  for (const int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(::strsignal(s));
    BinaryRun t;
    t.make_folder("OUT");
    t.write("OUT/F.TXT", to_bytes("old F\n"));
    ASSERT_EQ(::mkfifo((t.folder / "A.VOK").c_str(), 0600), 0);
    const int console = ::open((t.folder / "console").c_str(), O_WRONLY | O_CREAT, 0600);
    const pid_t pid = start_unvok(t.folder.path(), {"A.VOK", "OUT", "-o"}, console);
    ::close(console);
    const int feed = ::open((t.folder / "A.VOK").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    EXPECT_TRUE(write_all(feed, archive.data(), fed));

    // Waits until the replacement holds data, or the program ended.
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (temporary_size(t.folder / "OUT") <= 0 && std::chrono::steady_clock::now() < deadline) {
      if (::waitpid(pid, &status, WNOHANG) == pid) {
        ended = true;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(ended) << "the program ended before its replacement held data";
    ASSERT_GT(temporary_size(t.folder / "OUT"), 0);
    ::kill(pid, s);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(feed);

    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << status;
    EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, s);
    EXPECT_EQ(t.text("OUT/F.TXT"), "old F\n");
    EXPECT_EQ(t.listing(), (std::vector<std::string>{"A.VOK", "OUT", "OUT/F.TXT", "console"}));
  }
}

// `unvok A.VOK -o OUT | head -c 1`: the reader takes one byte of the banner
// and goes away before the archive arrives, so every message after it meets
// a closed pipe. The run goes on and extracts every file; the exit code says
// that messages were lost.
TEST(InterruptedRun, ConsoleThatGoesAwayCostsOnlyTheMessages) {
  ArchiveBuilder b;
  const char* const names[] = {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"};
  for (const char* name : names) b.stored(name, std::string("contents of ") + name);
  const Bytes archive = b.end().take();
  BinaryRun t;
  t.make_folder("OUT");
  ASSERT_EQ(::mkfifo((t.folder / "A.VOK").c_str(), 0600), 0);
  int console[2];
  ASSERT_EQ(::pipe2(console, O_CLOEXEC), 0);
  const pid_t pid = start_unvok(t.folder.path(), {"A.VOK", "OUT", "-o"}, console[1]);
  ::close(console[1]);
  char first = 0;
  EXPECT_EQ(::read(console[0], &first, 1), 1);
  EXPECT_EQ(first, '\r');
  ::close(console[0]);
  {
    PipeSignalIgnored pipe_signal;
    const int feed = ::open((t.folder / "A.VOK").c_str(), O_WRONLY);
    ASSERT_GE(feed, 0);
    EXPECT_TRUE(write_all(feed, archive.data(), archive.size()));
    ::close(feed);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status)) << "ended by signal "
                                 << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1);
  for (const char* name : names) {
    EXPECT_EQ(t.text(std::string("OUT/") + name), std::string("contents of ") + name) << name;
  }
}

}  // namespace
}  // namespace vok_test
