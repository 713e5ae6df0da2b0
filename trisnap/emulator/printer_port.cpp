/*
 * Passes data and control writes on to the plugged-in device, and keeps the device's last status
 * with its expiry time so that status() can answer polls without asking again.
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
  // The difference is a signed int, so a port below the base matches no case.
  switch (port - base_) {
    case data_offset:
      data_ = value;
      if (device_ != nullptr) device_->data_written(value);
      break;
    case control_offset:
      control_ = static_cast<std::uint8_t>(value & lpt_control::writable);
      if ((value & lpt_control::irq_enable) != 0) interrupt_ever_enabled_ = true;
      if (device_ != nullptr) device_->control_written(control_);
      break;
    default: break;
  }
}

}  // namespace emulator
