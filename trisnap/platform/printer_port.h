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

#include "platform/io_device.h"

namespace platform {

class ParallelDevice {
 public:
  virtual ~ParallelDevice() = default;
  virtual void data_written(std::uint8_t value) = 0;
  virtual void control_written(std::uint8_t value) = 0;
  // Status bits 3-7 as the register shows them.
  virtual std::uint8_t status() = 0;
};

class PrinterPort : public IoDevice {
 public:
  static constexpr std::uint8_t floating_status = 0x7F;

  explicit PrinterPort(std::uint16_t base) : base_(base) {}

  std::uint16_t base() const { return base_; }
  void plug(ParallelDevice* device) { device_ = device; }

  std::uint8_t read(std::uint16_t port) override;
  void write(std::uint16_t port, std::uint8_t value) override;

  // True once the program has written a control value with bit 4 set.
  bool interrupt_ever_enabled() const { return interrupt_ever_enabled_; }

 private:
  std::uint16_t base_;
  ParallelDevice* device_ = nullptr;
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  bool interrupt_ever_enabled_ = false;
};

}  // namespace platform
