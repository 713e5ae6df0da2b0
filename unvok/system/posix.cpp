// The POSIX service layer and the program's entry.
//
// Console output goes to standard output (to standard error while standard
// output carries entries' data), the overwrite answer comes from
// standard input one line at a time, memory from the C library, files through
// the system's descriptors. Every argument is one command-line word; switch
// words begin with '-' only, since '/' begins a path.
//
// Output names are resolved level by level from the target folder with
// directory descriptors opened O_NOFOLLOW, so a link anywhere below the target
// ends the walk; output files are created O_EXCL and existing ones are only
// ever replaced by renaming a finished copy over them, never written in place.
//
// A replacement never gives anyone rights the old file did not: it belongs to
// the old file's owner and group before any data is written (or the file is
// refused), it stays readable by its owner only while it is written, and it
// takes the old access list and permissions, set-ID bits included, just
// before it is renamed.
// A file no one may write (the DOS read-only attribute) is never replaced.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT remove the replacement being written and
// then end the process as the signal would have; SIGPIPE is ignored, so a
// console that went away costs the messages only (the exit code says so).
#include <fcntl.h>
#include <poll.h>
#include <sys/select.h>
#if UNVOK_HAVE_ICONV
#include <iconv.h>
#endif
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "frontend/run.h"
#include "services/dos_time.h"
#include "services/services.h"

namespace {

using unvok::FileHandle;
using unvok::OpenMode;
using unvok::OpenTaken;

// The signals that end a run early and must not leave a replacement behind.
constexpr int ending_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// An existing file being replaced: the new data goes to temp in folder and
// is renamed to name when the file is closed. While temp[0] is set the
// temporary file may exist; the signal handler reads this record, so it is
// changed only with the ending signals blocked.
struct Replacement {
  int fd = -1;
  int folder = -1;
  mode_t mode = 0;  // the old file's permissions, given just before the rename
  uid_t owner = 0;  // the old file's owner and group, given before any data
  gid_t group = 0;
  char temp[32] = {};
  char name[NAME_MAX + 1] = {};
};

// The access control list a file has beyond its mode bits. A replacement
// takes exactly the old file's list (or none), so that no user named in a
// list, the old file's or one the folder hands its new files, gains access.
// Linux keeps the list in an extended attribute; elsewhere the mode bits are
// all that is carried.
class AccessList {
 public:
  // Reads the list of the open file; false when it cannot be had whole.
  bool read(int fd) {
    length_ = 0;
#if defined(__linux__)
    const ssize_t n = ::fgetxattr(fd, name, bytes_, sizeof bytes_);
    if (n >= 0) {
      length_ = static_cast<std::size_t>(n);
      return true;
    }
    return errno == ENODATA || errno == ENOTSUP;
#else
    (void)fd;
    return true;
#endif
  }

  // Gives the open file this list, or takes away the one it has; false when
  // it cannot.
  bool give(int fd) const {
#if defined(__linux__)
    if (length_ > 0) return ::fsetxattr(fd, name, bytes_, length_, 0) == 0;
    return ::fremovexattr(fd, name) == 0 || errno == ENODATA || errno == ENOTSUP;
#else
    (void)fd;
    return true;
#endif
  }

 private:
#if defined(__linux__)
  static constexpr const char* name = "system.posix_acl_access";
#endif
  char bytes_[4096];
  std::size_t length_ = 0;
};

// An ending signal that came while the terminal was asked for a password;
// the prompt restores the terminal and then lets the signal have its way.
volatile sig_atomic_t prompt_signal = 0;

extern "C" void note_prompt_signal(int signal_number) { prompt_signal = signal_number; }

// Reads one line from fd byte by byte (no more than the line is taken), its
// first capacity - 1 bytes into buffer with a NUL, the line end (LF, CR LF
// or CR) dropped: the bytes kept, or -1 on a read error. Stops early when an
// ending signal was noted.
long read_line(int fd, char* buffer, std::size_t capacity) {
  std::size_t n = 0;
  for (;;) {
    char c;
    const ssize_t got = ::read(fd, &c, 1);
    if (got < 0 && errno == EINTR && prompt_signal == 0) continue;
    if (got < 0) return -1;
    if (got == 0 || c == '\n') break;
    if (n + 1 < capacity) buffer[n++] = c;
  }
  if (n > 0 && buffer[n - 1] == '\r') --n;
  buffer[n] = 0;
  return static_cast<long>(n);
}

// The replacement of the one service layer of the process, for the handler.
const Replacement* signal_view = nullptr;

// Removes the temporary file of a replacement; async-signal-safe. In a folder
// with the sticky bit only a file's owner may remove it, so a temporary file
// that was given another owner is taken back first.
void remove_temporary(const Replacement& r) {
  if (::unlinkat(r.folder, r.temp, 0) == 0 || errno == ENOENT) return;
  if (::fchownat(r.folder, r.temp, ::geteuid(), ::getegid(), AT_SYMLINK_NOFOLLOW) == 0) {
    ::unlinkat(r.folder, r.temp, 0);
  }
}

// Removes the replacement being written, then ends the process by the signal
// with its default action, so the parent sees the usual status.
extern "C" void end_by_signal(int signal_number) {
  const Replacement* r = signal_view;
  if (r != nullptr && r->temp[0] != 0) remove_temporary(*r);
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);
  ::_exit(128 + signal_number);
}

// Installs end_by_signal for the ending signals the caller did not ignore
// (nohup, a background job), and ignores SIGPIPE.
void handle_ending_signals() {
  struct sigaction action = {};
  action.sa_handler = end_by_signal;
  sigemptyset(&action.sa_mask);
  for (const int s : ending_signals) sigaddset(&action.sa_mask, s);
  for (const int s : ending_signals) {
    struct sigaction before;
    if (::sigaction(s, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
  ::signal(SIGPIPE, SIG_IGN);
}

// Keeps the ending signals blocked for its lifetime: the replacement record
// and the files it names change together.
class EndingSignalsBlocked {
 public:
  EndingSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int s : ending_signals) sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &before_);
  }
  ~EndingSignalsBlocked() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsBlocked(const EndingSignalsBlocked&) = delete;
  EndingSignalsBlocked& operator=(const EndingSignalsBlocked&) = delete;

 private:
  sigset_t before_;
};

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
  PosixServices(int argc, char** argv) : argc_(argc), argv_(argv) { signal_view = &replacement_; }
  ~PosixServices() override { signal_view = nullptr; }
  PosixServices(const PosixServices&) = delete;
  PosixServices& operator=(const PosixServices&) = delete;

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

  bool write_console(const char* text, std::size_t length) override {
    return write_all(console_fd_, text, length);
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

  bool environment(const char* name, char* buffer, std::size_t capacity) override {
    const char* value = std::getenv(name);
    if (value == nullptr || capacity == 0) return false;
    std::size_t n = 0;
    for (; value[n] != 0 && n + 1 < capacity; ++n) buffer[n] = value[n];
    buffer[n] = 0;
    return true;
  }

  long read_descriptor_line(int descriptor, char* buffer, std::size_t capacity) override {
    if (descriptor < 0 || ::fcntl(descriptor, F_GETFD) == -1) return -1;
    return read_line(descriptor, buffer, capacity);
  }

  // On /dev/tty with its echo turned off (as readpassphrase(3) does). An
  // ending signal meanwhile restores the terminal first and then ends the
  // run as it would have.
  long ask_on_terminal(const char* prompt, char* buffer, std::size_t capacity) override {
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (tty < 0) return -1;
    if (tty >= FD_SETSIZE) {
      ::close(tty);
      return -2;
    }
    struct termios before;
    if (::tcgetattr(tty, &before) != 0) {
      ::close(tty);
      return -1;
    }
    // The ending signals are blocked but while the line is waited for, so
    // one that comes at any other moment is seen at the next wait.
    sigset_t ending;
    sigset_t waiting;
    sigemptyset(&ending);
    for (const int s : ending_signals) sigaddset(&ending, s);
    ::sigprocmask(SIG_BLOCK, &ending, &waiting);
    struct sigaction noting = {};
    noting.sa_handler = note_prompt_signal;
    sigemptyset(&noting.sa_mask);
    struct sigaction kept[sizeof ending_signals / sizeof ending_signals[0]];
    prompt_signal = 0;
    for (std::size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i) {
      ::sigaction(ending_signals[i], nullptr, &kept[i]);
      if (kept[i].sa_handler != SIG_IGN) ::sigaction(ending_signals[i], &noting, nullptr);
    }
    struct termios silent = before;
    silent.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHOE | ECHOK | ECHONL));
    silent.c_lflag |= ICANON;
    ::tcsetattr(tty, TCSAFLUSH, &silent);
    write_all(tty, prompt, std::strlen(prompt));
    long n = 0;
    for (;;) {
      fd_set wait_for;
      FD_ZERO(&wait_for);
      FD_SET(tty, &wait_for);
      const int ready = ::pselect(tty + 1, &wait_for, nullptr, nullptr, nullptr, &waiting);
      if (prompt_signal != 0) break;
      if (ready < 0 && errno == EINTR) continue;
      n = ready < 0 ? -1 : read_line(tty, buffer, capacity);
      break;
    }
    ::tcsetattr(tty, TCSAFLUSH, &before);
    write_all(tty, "\n", 1);
    ::close(tty);
    for (std::size_t i = 0; i < sizeof ending_signals / sizeof ending_signals[0]; ++i) {
      ::sigaction(ending_signals[i], &kept[i], nullptr);
    }
    ::sigprocmask(SIG_SETMASK, &waiting, nullptr);
    if (prompt_signal != 0) ::raise(prompt_signal);
    return n < 0 ? -2 : n;
  }

  // Each byte converted alone with iconv(3), under the code page's name CPnnn
  // or IBMnnn.
  bool code_page_characters(std::uint16_t code_page, std::uint16_t characters[256]) override {
#if UNVOK_HAVE_ICONV
    iconv_t converter = reinterpret_cast<iconv_t>(-1);
    const char* const prefixes[] = {"CP", "IBM"};
    for (const char* prefix : prefixes) {
      char name[16];
      std::snprintf(name, sizeof name, "%s%u", prefix, static_cast<unsigned>(code_page));
      converter = ::iconv_open("UTF-16LE", name);
      if (converter != reinterpret_cast<iconv_t>(-1)) break;
    }
    if (converter == reinterpret_cast<iconv_t>(-1)) return false;
    for (unsigned b = 0; b < 256; ++b) {
      char in = static_cast<char>(b);
      unsigned char out[8];
      char* in_at = &in;
      char* out_at = reinterpret_cast<char*>(out);
      std::size_t in_left = 1;
      std::size_t out_left = sizeof out;
      ::iconv(converter, nullptr, nullptr, nullptr, nullptr);
      const std::size_t done = ::iconv(converter, &in_at, &in_left, &out_at, &out_left);
      // One character of the Basic Multilingual Plane, or the byte is undefined.
      const bool one =
          done != static_cast<std::size_t>(-1) && in_left == 0 && sizeof out - out_left == 2;
      characters[b] = one ? static_cast<std::uint16_t>(out[0] | (out[1] << 8)) : 0xFFFD;
    }
    ::iconv_close(converter);
    return true;
#else
    (void)code_page;
    (void)characters;
    return false;
#endif
  }

  void* reserve(std::size_t size) override { return std::malloc(size); }
  void release(void* block) override { std::free(block); }

  bool open_archive(const char* name, FileHandle& handle) override {
    return take_archive(::open(name, O_RDONLY | O_CLOEXEC), handle);
  }

  long command_text_to_utf8(const char* text, std::size_t length, char* out,
                            std::size_t capacity) override {
    if (length >= capacity) return -1;
    std::memcpy(out, text, length);
    out[length] = 0;
    return static_cast<long>(length);
  }

  bool open_standard_input(FileHandle& handle) override {
    return take_archive(::fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3), handle);
  }

  bool open_standard_output(FileHandle& handle) override {
    handle = STDOUT_FILENO;
    return true;
  }

  void messages_to_standard_error() override { console_fd_ = STDERR_FILENO; }

  void set_directory_time(const char* name, std::size_t target_length, std::uint16_t date,
                          std::uint16_t time) override {
    std::time_t when;
    if (!dos_to_time(date, time, when)) return;
    const char* last = nullptr;
    const int folder = open_parent(name, target_length, last);
    if (folder < 0) return;
    struct stat st;
    if (::fstatat(folder, last, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode)) {
      const struct timespec times[2] = {{0, UTIME_OMIT}, {when, 0}};
      ::utimensat(folder, last, times, AT_SYMLINK_NOFOLLOW);
    }
    ::close(folder);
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

  // The archive's size is the one it had when it was opened.
  bool file_size(FileHandle handle, std::uint64_t& size) override {
    struct stat st;
    if (handle == archive_fd_) {
      st.st_mode = archive_mode_;
      st.st_size = archive_size_;
    } else if (::fstat(handle, &st) != 0) {
      return false;
    }
    if (!S_ISREG(st.st_mode)) return false;
    size = static_cast<std::uint64_t>(st.st_size);
    return true;
  }

  bool seek(FileHandle handle, std::int32_t distance) override {
    return ::lseek(handle, static_cast<off_t>(distance), SEEK_CUR) != static_cast<off_t>(-1);
  }

  bool make_directory(const char* name, std::size_t target_length) override {
    const char* last = nullptr;
    const int folder = open_parent(name, target_length, last);
    if (folder < 0) return !below_link_;
    bool usable = true;
    if (::mkdirat(folder, last, 0777) != 0 && errno == EEXIST) {
      struct stat st;
      usable = ::fstatat(folder, last, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode);
    }
    ::close(folder);
    return usable;
  }

  bool open_output(const char* name, std::size_t target_length, OpenMode mode, FileHandle& handle,
                   OpenTaken& taken) override {
    const char* last = nullptr;
    const int folder = open_parent(name, target_length, last);
    if (folder < 0) return false;
    // A new file: O_EXCL neither follows a link nor opens what is there.
    const int fd =
        ::openat(folder, last, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(folder);
      handle = fd;
      taken = OpenTaken::created;
      return true;
    }
    struct stat old;
    if (errno != EEXIST || !replaceable_file(folder, last, old)) {
      ::close(folder);
      return false;
    }
    if (mode == OpenMode::open_or_create) {
      ::close(folder);
      taken = OpenTaken::existed;
      return true;
    }
    if (!start_replacement(folder, last, old, handle)) return false;
    taken = OpenTaken::replaced;
    return true;
  }

  bool write(FileHandle handle, const void* buffer, std::size_t size) override {
    return write_all(handle, static_cast<const char*>(buffer), size);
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

  // A replacement gets the old access list and permissions (set-ID bits only
  // while it has the old owner and group), is closed, and is renamed over the
  // old file; a step that fails removes it and keeps the old file.
  bool close(FileHandle handle) override {
    if (handle != replacement_.fd) {
      ::close(handle);
      return true;
    }
    struct stat st;
    bool placed = replaced_list_.give(handle) && ::fstat(handle, &st) == 0 &&
                  ::fchmod(handle, permissions_for(st)) == 0;
    placed = ::close(handle) == 0 && placed;
    EndingSignalsBlocked blocked;
    placed = placed && ::renameat(replacement_.folder, replacement_.temp, replacement_.folder,
                                  replacement_.name) == 0;
    if (!placed) remove_temporary(replacement_);
    end_replacement();
    return placed;
  }

  void abandon_output(FileHandle handle) override {
    ::close(handle);
    if (handle != replacement_.fd) return;
    EndingSignalsBlocked blocked;
    remove_temporary(replacement_);
    end_replacement();
  }

  [[noreturn]] void exit_process(int code) override {
    if (replacement_.fd >= 0) abandon_output(replacement_.fd);
    ::_exit(code);
  }

 private:
  // Takes an open descriptor as the archive, remembering which file it is so
  // that it is never replaced; a directory is refused.
  bool take_archive(int fd, FileHandle& handle) {
    if (fd < 0) return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
      ::close(fd);
      return false;
    }
    archive_device_ = st.st_dev;
    archive_inode_ = st.st_ino;
    archive_fd_ = fd;
    archive_mode_ = st.st_mode;
    archive_size_ = st.st_size;
    handle = fd;
    return true;
  }

  static bool write_all(int fd, const char* at, std::size_t size) {
    while (size > 0) {
      const ssize_t n = ::write(fd, at, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      at += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

  // Opens the folder that holds the last level of name: the target path as
  // given (following links, it is the user's), then every level below it
  // with O_NOFOLLOW. Returns its descriptor and points last at the last
  // level's name, or -1; below_link_ then tells whether a link (or anything
  // that is not a folder) stood in the way.
  int open_parent(const char* name, std::size_t target_length, const char*& last) {
    below_link_ = false;
    char level[PATH_MAX];
    if (target_length >= sizeof level) return -1;
    int folder;
    if (target_length == 0) {
      folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } else {
      std::memcpy(level, name, target_length);
      level[target_length] = 0;
      folder = ::open(level, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    const char* at = name + target_length;
    for (;;) {
      if (folder < 0) return -1;
      const char* slash = std::strchr(at, '/');
      if (slash == nullptr) break;
      const std::size_t length = static_cast<std::size_t>(slash - at);
      if (length >= sizeof level) {
        ::close(folder);
        return -1;
      }
      std::memcpy(level, at, length);
      level[length] = 0;
      const int inner = ::openat(folder, level, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      below_link_ = inner < 0 && (errno == ELOOP || errno == ENOTDIR);
      ::close(folder);
      folder = inner;
      at = slash + 1;
    }
    last = at;
    return folder;
  }

  // Whether last in folder is a regular file that may be replaced: not a
  // link, not the archive being read, writable by someone (no write
  // permission at all is the read-only attribute) and by us. Opening it for
  // writing without O_TRUNC changes nothing; O_NONBLOCK keeps a FIFO that
  // appeared meanwhile from blocking the open. old receives its status, and
  // replaced_list_ its access list (a list that cannot be read whole refuses
  // the file).
  bool replaceable_file(int folder, const char* last, struct stat& old) {
    struct stat seen;
    if (::fstatat(folder, last, &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) {
      return false;
    }
    const int fd =
        ::openat(folder, last, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fstat(fd, &old) == 0 && S_ISREG(old.st_mode) &&
                    (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0 &&
                    !(old.st_dev == archive_device_ && old.st_ino == archive_inode_) &&
                    replaced_list_.read(fd);
    ::close(fd);
    return ok;
  }

  // The permissions a finished replacement takes: the old file's, its set-ID
  // bits only when the replacement has the old owner and group.
  mode_t permissions_for(const struct stat& now) const {
    const Replacement& r = replacement_;
    const bool same_owner = now.st_uid == r.owner && now.st_gid == r.group;
    return same_owner ? r.mode : r.mode & ~static_cast<mode_t>(S_ISUID | S_ISGID);
  }

  // Creates the replacement of last under a fresh temporary name in folder,
  // readable and writable by its owner only, and gives it the owner and group
  // of the file it replaces; takes over folder. False, with nothing left,
  // when the file cannot be made or cannot have that owner and group.
  bool start_replacement(int folder, const char* last, const struct stat& old, FileHandle& handle) {
    if (std::strlen(last) >= sizeof replacement_.name) {
      ::close(folder);
      return false;
    }
    int fd = -1;
    {
      EndingSignalsBlocked blocked;
      for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::snprintf(replacement_.temp, sizeof replacement_.temp, ".unvok-%ld-%u.tmp",
                      static_cast<long>(::getpid()), ++temp_serial_);
        fd = ::openat(folder, replacement_.temp,
                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST) break;
      }
      if (fd < 0) {
        replacement_ = Replacement{};
        ::close(folder);
        return false;
      }
      replacement_.fd = fd;
      replacement_.folder = folder;
      replacement_.mode = old.st_mode & 07777;
      replacement_.owner = old.st_uid;
      replacement_.group = old.st_gid;
      std::strcpy(replacement_.name, last);
    }
    struct stat st;
    const bool owned =
        ::fstat(fd, &st) == 0 && ((st.st_uid == old.st_uid && st.st_gid == old.st_gid) ||
                                  ::fchown(fd, old.st_uid, old.st_gid) == 0);
    if (!owned) {
      abandon_output(fd);
      return false;
    }
    handle = fd;
    return true;
  }

  void end_replacement() {
    ::close(replacement_.folder);
    replacement_ = Replacement{};
  }

  dev_t archive_device_ = 0;
  ino_t archive_inode_ = 0;
  int archive_fd_ = -1;  // the archive and its type and size when it was opened
  mode_t archive_mode_ = 0;
  off_t archive_size_ = 0;
  Replacement replacement_;
  AccessList replaced_list_;  // of the file being replaced
  unsigned temp_serial_ = 0;
  bool below_link_ = false;
  int console_fd_ = STDOUT_FILENO;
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
  // One poll finds the usual case, all three open; only then is each looked at.
  struct pollfd standard[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (::poll(standard, 3, 0) >= 0 &&
      ((standard[0].revents | standard[1].revents | standard[2].revents) & POLLNVAL) == 0) {
    return;
  }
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
  // A write beyond the file-size limit fails and is reported instead of
  // ending the process.
  ::signal(SIGXFSZ, SIG_IGN);
  handle_ending_signals();
  PosixServices services(argc, argv);
  unvok::unvok_main(services);
}
