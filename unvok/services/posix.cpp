// The POSIX service layer and the program's entry.
//
// Console output goes to standard output, the overwrite answer comes from
// standard input one line at a time, memory from the C library, files through
// the system's descriptors. Every argument is one command-line word; switch
// words begin with '-' only, since '/' begins a path.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>

#include "frontend/run.h"
#include "services/dos_time.h"
#include "services/services.h"

namespace {

using unvok::FileHandle;
using unvok::OpenMode;
using unvok::OpenTaken;

// The DOS packed date and time as a local time, or false when they name no
// valid moment.
bool dos_to_time(std::uint16_t date, std::uint16_t time, std::time_t& result) {
  unvok::DosTime t;
  if (!unvok::unpack_dos_time(date, time, t)) return false;
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hours;
  tm.tm_min = t.minutes;
  tm.tm_sec = t.seconds;
  tm.tm_isdst = -1;
  result = std::mktime(&tm);
  return result != static_cast<std::time_t>(-1);
}

class PosixServices final : public unvok::Services {
 public:
  PosixServices(int argc, char** argv) : argc_(argc), argv_(argv) {}

  unvok::Conventions conventions() const override { return {'/', 0, "-", "unvok", true}; }

  int argument_count() const override { return argc_; }
  const char* argument(int index) const override {
    return index >= 0 && index < argc_ ? argv_[index] : "";
  }

  const char* own_path() override {
    const ssize_t n = ::readlink("/proc/self/exe", own_, sizeof own_ - 1);
    if (n > 0) {
      own_[n] = 0;
      return own_;
    }
    return argc_ > 0 ? argv_[0] : nullptr;
  }

  void write_console(const char* text, std::size_t length) override {
    while (length > 0) {
      const ssize_t n = ::write(STDOUT_FILENO, text, length);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return;
      text += n;
      length -= static_cast<std::size_t>(n);
    }
  }

  // One line, byte by byte, so that the answers that follow stay unread.
  long read_answer(char* buffer, std::size_t capacity) override {
    std::size_t n = 0;
    while (n < capacity) {
      char c;
      const ssize_t got = ::read(STDIN_FILENO, &c, 1);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return -1;
      if (got == 0) break;
      buffer[n++] = c;
      if (c == '\n') break;
    }
    return static_cast<long>(n);
  }

  void* reserve(std::size_t size) override { return std::malloc(size); }
  void release(void* block) override { std::free(block); }

  bool open_archive(const char* name, FileHandle& handle) override {
    const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return false;
    }
    handle = fd;
    return true;
  }

  // Fills the buffer as far as the file allows.
  long read(FileHandle handle, void* buffer, std::size_t size) override {
    char* at = static_cast<char*>(buffer);
    std::size_t total = 0;
    while (total < size) {
      const ssize_t n = ::read(handle, at + total, size - total);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return -1;
      if (n == 0) break;
      total += static_cast<std::size_t>(n);
    }
    return static_cast<long>(total);
  }

  void seek(FileHandle handle, std::int32_t distance) override {
    ::lseek(handle, static_cast<off_t>(distance), SEEK_CUR);
  }

  void make_directory(const char* name) override { ::mkdir(name, 0777); }

  bool open_output(const char* name, OpenMode mode, FileHandle& handle, OpenTaken& taken) override {
    int fd;
    if (mode == OpenMode::replace_or_create) {
      fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
      taken = OpenTaken::replaced;
    } else {
      fd = ::open(name, O_WRONLY | O_CLOEXEC);
      taken = OpenTaken::existed;
      if (fd < 0 && errno == ENOENT) {
        fd = ::open(name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        taken = OpenTaken::created;
      }
    }
    if (fd < 0) return false;
    handle = fd;
    return true;
  }

  bool write(FileHandle handle, const void* buffer, std::size_t size) override {
    const char* at = static_cast<const char*>(buffer);
    while (size > 0) {
      const ssize_t n = ::write(handle, at, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void set_file_time(FileHandle handle, std::uint16_t date, std::uint16_t time) override {
    std::time_t when;
    if (!dos_to_time(date, time, when)) return;
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    ::futimens(handle, times);
  }

  void close(FileHandle handle) override { ::close(handle); }

  [[noreturn]] void exit_process(int code) override { ::_exit(code); }

 private:
  int argc_;
  char** argv_;
  char own_[PATH_MAX];
};

}  // namespace

namespace {

// A standard descriptor that the caller left closed is taken by /dev/null, so
// that the archive or an output file can never become standard input (where
// the overwrite answer is read) or standard output (where messages go).
void hold_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int null_fd = open("/dev/null", O_RDWR);
    if (null_fd < 0) _exit(1);
    if (null_fd != fd) {
      dup2(null_fd, fd);
      close(null_fd);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  hold_standard_descriptors();
  PosixServices services(argc, argv);
  unvok::unvok_main(services);
}
