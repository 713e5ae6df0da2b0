/*
 * Refills the kept status of a plugged-in device once its time has run out, and passes port writes
 * on to that device.
 */
#include "emulator/printer_port.h"

namespace emulator {

const Clock& ParallelDevice::stopped_clock() {
  static const Clock stopped;
  return stopped;
}

std::uint8_t ParallelDevice::refresh_status(std::uint64_t now) {
  const Status fresh = status_at(now);
  held_status_ = fresh.value;
  held_until_ns_ = fresh.until_ns;
  return fresh.value;
}

void PrinterPort::write(std::uint16_t port, std::uint8_t value) {
  switch (port - base_) {
    case data_offset:
      data_ = value;
      if (device_ != nullptr) device_->data_written(value);
      break;
    case control_offset: write_control(value); break;
    // The status register is read only, so writes to it are dropped.
    default: break;
  }
}

}  // namespace emulator
