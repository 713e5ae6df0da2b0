// A parallel port of the host computer, driven through the kernel's
// user-space parallel port device (/dev/parportN, the ppdev driver).
//
// The port is opened and claimed for the whole life of the object, and
// released and closed when it ends. Every register access is one ioctl:
// PPWDATA for the data register, PPRSTATUS for the status register,
// PPWCONTROL for the control register.
//
// Register values pass through unchanged in both directions. The driver's
// status read returns the status register's byte as the port hardware shows
// it (BUSY, bit 7, inverted against its pin, as the program expects it), and
// its control write hands the byte to the port hardware's control register
// as written (STROBE, AUTO FEED and SELECT IN inverted on their pins, INIT
// not), keeping for itself only bit 4 (interrupt enable) and bit 5 (data
// direction), which this class therefore never sets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

class PpdevPort {
 public:
  // Why a port could not be had.
  enum class Failure : std::uint8_t {
    missing,     // no such device, or not a parallel port
    permission,  // the user may not open it
    claimed,     // another program or driver holds the port
    other,
  };
  struct Error {
    Failure failure;
    int error_number;  // errno of the failing call
  };

  // How long a claim waits for a port that another program holds.
  static constexpr unsigned claim_wait_ms = 1000;

  // Opens the device at `path` and claims the port; nothing and the reason
  // when either fails.
  static std::optional<PpdevPort> open(const std::string& path, Error& error);

  PpdevPort(PpdevPort&& other) noexcept;
  PpdevPort& operator=(PpdevPort&& other) noexcept;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;
  ~PpdevPort();

  void write_data(std::uint8_t value);
  void write_control(std::uint8_t value);
  std::uint8_t read_status();

  // The last values written (the driver keeps no readable data latch of its
  // own in every mode, so reads of these registers are answered here).
  std::uint8_t data() const { return data_; }
  std::uint8_t control() const { return control_; }

  // True once an access failed (the device went away); failed reads give
  // 0xFF, as a port with nothing driving it.
  bool failed() const { return failed_; }

 private:
  explicit PpdevPort(int fd) : fd_(fd) {}
  void close();

  int fd_ = -1;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  bool failed_ = false;
};

// The one-line message for a port that could not be had, naming the path.
std::string describe(const PpdevPort::Error& error, const std::string& path);

}  // namespace host
