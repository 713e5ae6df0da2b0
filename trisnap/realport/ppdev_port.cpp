/*
 * Opens a ppdev device, claims it with a bounded wait, and makes each register access one ioctl on
 * the descriptor the object owns. An object exists only once both open and claim succeeded;
 * otherwise errno is sorted into a reason that describe() words for a person. Moving hands the
 * descriptor over and leaves -1 behind, so the port is released and closed once. A failed access
 * is kept as a flag and not returned to the caller.
 */
#include "realport/ppdev_port.h"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

namespace {

// Bits of the control register the driver leaves to the port hardware.
constexpr std::uint8_t control_lines =
    PARPORT_CONTROL_STROBE | PARPORT_CONTROL_AUTOFD | PARPORT_CONTROL_INIT | PARPORT_CONTROL_SELECT;

// The claim needs a handler that does nothing: SIGALRM's default action would end the process, and
// an ignored signal would not interrupt the sleep.
void no_action(int) {}

PpdevPort::Failure failure_of(int error_number) {
  switch (error_number) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTTY:
    case ENOTDIR: return PpdevPort::Failure::missing;
    case EACCES:
    case EPERM: return PpdevPort::Failure::permission;
    case EBUSY:
    // This is how claim() reports that its wait ran out.
    case EINTR: return PpdevPort::Failure::claimed;
    default: return PpdevPort::Failure::other;
  }
}

// PPCLAIM sleeps until the port is free; an interval timer interrupts it
// after the wait (and keeps doing so, should the first signal come before
// the sleep begins), which ends the claim with EINTR.
int claim(int fd) {
  struct sigaction quiet {};
  quiet.sa_handler = no_action;
  sigemptyset(&quiet.sa_mask);
  quiet.sa_flags = 0;  // no SA_RESTART: the signal must end the claim's sleep
  struct sigaction previous {};
  sigaction(SIGALRM, &quiet, &previous);
  itimerval timer{};
  // 1000 ms becomes 1 s and 0 us, since tv_usec must stay below a million.
  timer.it_value.tv_sec = PpdevPort::claim_wait_ms / 1000;
  timer.it_value.tv_usec = (PpdevPort::claim_wait_ms % 1000) * 1000;
  timer.it_interval.tv_usec = 100'000;
  itimerval previous_timer{};
  setitimer(ITIMER_REAL, &timer, &previous_timer);
  const int result = ioctl(fd, PPCLAIM);
  // Saved because the restoring calls below may change errno, which open() reads after a failed
  // claim.
  const int error_number = errno;
  // The timer goes back before the handler: in the other order a late tick could meet the previous
  // SIGALRM action.
  setitimer(ITIMER_REAL, &previous_timer, nullptr);
  sigaction(SIGALRM, &previous, nullptr);
  errno = error_number;
  return result;
}

}  // namespace

std::optional<PpdevPort> PpdevPort::open(const std::string& path, Error& error) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    error = {failure_of(errno), errno};
    return std::nullopt;
  }
  if (claim(fd) != 0) {
    // Filled in before the close, which may overwrite errno.
    error = {failure_of(errno), errno};
    ::close(fd);
    return std::nullopt;
  }
  return PpdevPort(fd);
}

PpdevPort::PpdevPort(PpdevPort&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      data_(other.data_),
      control_(other.control_),
      failed_(other.failed_) {}

PpdevPort& PpdevPort::operator=(PpdevPort&& other) noexcept {
  if (this != &other) {
    // Gives up the port held so far; its descriptor would otherwise be overwritten and stay open
    // and claimed.
    close();
    fd_ = std::exchange(other.fd_, -1);
    data_ = other.data_;
    control_ = other.control_;
    failed_ = other.failed_;
  }
  return *this;
}

PpdevPort::~PpdevPort() { close(); }

void PpdevPort::close() {
  if (fd_ < 0) return;
  ioctl(fd_, PPRELEASE);
  ::close(fd_);
  fd_ = -1;
}

void PpdevPort::write_data(std::uint8_t value) {
  // Stored before the ioctl, so data() gives this value even when the write fails.
  data_ = value;
  if (ioctl(fd_, PPWDATA, &value) != 0) failed_ = true;
}

void PpdevPort::write_control(std::uint8_t value) {
  // Only the low four bits are sent and remembered: 0x3C becomes 0x0C.
  std::uint8_t lines = value & control_lines;
  control_ = lines;
  if (ioctl(fd_, PPWCONTROL, &lines) != 0) failed_ = true;
}

std::uint8_t PpdevPort::read_status() {
  std::uint8_t value = 0;
  if (ioctl(fd_, PPRSTATUS, &value) != 0) {
    failed_ = true;
    return 0xFF;
  }
  return value;
}

std::string describe(const PpdevPort::Error& error, const std::string& path) {
  const std::string reason = std::strerror(error.error_number);
  switch (error.failure) {
    case PpdevPort::Failure::missing:
      return path + ": no parallel port there (" + reason +
             "); is the ppdev module loaded (modprobe ppdev)?";
    case PpdevPort::Failure::permission:
      return path + ": permission denied; the port needs a member of the lp group (or root)";
    case PpdevPort::Failure::claimed:
      return path + ": the port is in use by another program or driver";
    case PpdevPort::Failure::other: break;
  }
  return path + ": cannot use the port (" + reason + ")";
}

}  // namespace host
