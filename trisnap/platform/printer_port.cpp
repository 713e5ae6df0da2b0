/*
 * Decodes port accesses by their offset from the base address and passes data and control writes
 * on to the plugged-in device at once. Status is not stored but asked of the device on each read.
 */
#include "platform/printer_port.h"

namespace platform {

std::uint8_t PrinterPort::read(std::uint16_t port) {
  switch (port - base_) {
    case 0: return data_;
    case 1: return device_ != nullptr ? static_cast<std::uint8_t>(device_->status() & 0xF8)
                                      : floating_status;
    case 2: return static_cast<std::uint8_t>(control_ | 0xE0);
    default: return 0xFF;
  }
}

void PrinterPort::write(std::uint16_t port, std::uint8_t value) {
  switch (port - base_) {
    case 0:
      data_ = value;
      if (device_ != nullptr) device_->data_written(value);
      break;
    case 2:
      control_ = static_cast<std::uint8_t>(value & 0x1F);
      // This flag is never cleared here, so a later write without bit 4 leaves it set.
      if ((value & 0x10) != 0) interrupt_ever_enabled_ = true;
      if (device_ != nullptr) device_->control_written(control_);
      break;
    default: break;
  }
}

}  // namespace platform
