// The emulated PC's parallel printer adapter, and the interface of whatever
// is plugged into it.
//
// Ports, from the adapter's base address:
//   base + 0  data     write: latched onto the data lines; read: the latch.
//   base + 1  status   read only: the lines of the plugged-in device, as the
//                      register shows them (bits 3-7). Bits 0-2 read 0. With
//                      nothing plugged in the lines float and read 0x7F.
//   base + 2  control  write: bits 0 STROBE, 1 AUTO FEED, 2 INIT, 3 SELECT
//                      IN, 4 interrupt enable; read: the last value with
//                      bits 5-7 set.
// The plugged-in device is handed register values, not pin levels: the
// adapter's inverted lines (STROBE, AUTO FEED, SELECT IN, BUSY) are wired so
// that the device sees and drives the bits as the program writes and reads
// them.
#pragma once

#include <cstdint>

#include "emulator/clock.h"
#include "emulator/io_device.h"

namespace emulator {

// Bits of the control register, as the program writes them.
namespace lpt_control {
inline constexpr std::uint8_t strobe = 0x01;
inline constexpr std::uint8_t auto_feed = 0x02;
inline constexpr std::uint8_t init = 0x04;
inline constexpr std::uint8_t select_in = 0x08;
inline constexpr std::uint8_t irq_enable = 0x10;
inline constexpr std::uint8_t writable = 0x1F;   // the bits the register keeps
inline constexpr std::uint8_t reads_set = 0xE0;  // bits that read back as 1
}  // namespace lpt_control

// Bits of the status register, as the program reads them.
namespace lpt_status {
inline constexpr std::uint8_t error = 0x08;      // bit 3
inline constexpr std::uint8_t select = 0x10;     // bit 4
inline constexpr std::uint8_t paper_out = 0x20;  // bit 5
inline constexpr std::uint8_t ack = 0x40;        // bit 6
inline constexpr std::uint8_t busy = 0x80;       // bit 7
inline constexpr std::uint8_t lines = 0xF8;      // bits 3-7, driven by the device
}  // namespace lpt_status

// A device on the printer port. Its status lines are read far more often
// than they change (a program waiting for a level polls them once per bus
// cycle), so the device hands back each status value with the virtual time
// until which it cannot change, and the value is kept until then: a read
// before that moment costs one comparison.
class ParallelDevice {
 public:
  static constexpr std::uint64_t forever_ns = ~std::uint64_t{0};

  // A status value and the first moment it may differ (forever_ns: not
  // before the next write).
  struct Status {
    std::uint8_t value;
    std::uint64_t until_ns;
  };

  virtual ~ParallelDevice() = default;
  virtual void data_written(std::uint8_t value) = 0;
  virtual void control_written(std::uint8_t value) = 0;

  // Status bits 3-7 as the register shows them at the clock's present time.
  std::uint8_t status() {
    const std::uint64_t now = clock_->now_ns();
    if (now < held_until_ns_) [[likely]]
      return held_status_;
    return refresh_status(now);
  }

  // The kept value that status() answers until the kept moment, when the
  // device runs on `clock`; for another clock nothing is kept (until 0).
  Status kept_on(const Clock& clock) const {
    return clock_ == &clock ? Status{held_status_, held_until_ns_} : Status{0, 0};
  }

 protected:
  explicit ParallelDevice(const Clock& clock) : clock_(&clock) {}
  // A device with no clock of its own is asked at every read (its status_at
  // sees time 0).
  ParallelDevice() : clock_(&stopped_clock()) {}

  // The status at `now`; a moment earlier than the true change is always
  // safe, a later one is a fault.
  virtual Status status_at(std::uint64_t now) = 0;
  // Drops the kept value; a device calls it whenever a write may change
  // its status.
  void forget_status() { held_until_ns_ = 0; }

 private:
  // Asks the device and keeps the answer; out of line, off the polling path.
  std::uint8_t refresh_status(std::uint64_t now);

  static const Clock& stopped_clock();

  const Clock* clock_;
  std::uint8_t held_status_ = 0;
  std::uint64_t held_until_ns_ = 0;
};

class PrinterPort : public IoDevice {
 public:
  static constexpr std::uint8_t floating_status = 0x7F;
  static constexpr std::uint16_t data_offset = 0;
  static constexpr std::uint16_t status_offset = 1;
  static constexpr std::uint16_t control_offset = 2;

  explicit PrinterPort(std::uint16_t base) : base_(base) {}

  std::uint16_t base() const { return base_; }
  void plug(ParallelDevice* device) { device_ = device; }

  std::uint8_t read(std::uint16_t port) override { return read_register(port); }
  void write(std::uint16_t port, std::uint8_t value) override;

  // What a write of the control port does, callable without the virtual
  // dispatch (the bus's fast path for the port's control writes).
  void write_control(std::uint8_t value) {
    control_ = static_cast<std::uint8_t>(value & lpt_control::writable);
    if ((value & lpt_control::irq_enable) != 0) interrupt_ever_enabled_ = true;
    if (device_ != nullptr) device_->control_written(control_);
  }

  // What read answers, callable without the virtual dispatch (the bus's
  // fast path for the printer port's ports).
  std::uint8_t read_register(std::uint16_t port) {
    switch (port - base_) {
      case data_offset: return data_;
      case status_offset: return status_register();
      case control_offset: return static_cast<std::uint8_t>(control_ | lpt_control::reads_set);
      default: return 0xFF;
    }
  }

  // What a read of the status port answers.
  std::uint8_t status_register() {
    return device_ != nullptr ? static_cast<std::uint8_t>(device_->status() & lpt_status::lines)
                              : floating_status;
  }

  // What reads of the status port answer, on `clock`, before the moment
  // given with it, without asking the device (until 0: none).
  ParallelDevice::Status kept_status_register(const Clock& clock) const {
    if (device_ == nullptr) return {floating_status, ParallelDevice::forever_ns};
    const ParallelDevice::Status kept = device_->kept_on(clock);
    return {static_cast<std::uint8_t>(kept.value & lpt_status::lines), kept.until_ns};
  }

  // True once the program has written a control value with bit 4 set.
  bool interrupt_ever_enabled() const { return interrupt_ever_enabled_; }

 private:
  std::uint16_t base_;
  ParallelDevice* device_ = nullptr;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  bool interrupt_ever_enabled_ = false;
};

}  // namespace emulator
