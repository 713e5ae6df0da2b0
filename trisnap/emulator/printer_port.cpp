#include "emulator/printer_port.h"

namespace emulator {

std::uint8_t PrinterPort::read(std::uint16_t port) {
  switch (port - base_) {
    case data_offset: return data_;
    case status_offset:
      return device_ != nullptr ? static_cast<std::uint8_t>(device_->status() & lpt_status::lines)
                                : floating_status;
    case control_offset: return static_cast<std::uint8_t>(control_ | lpt_control::reads_set);
    default: return 0xFF;
  }
}

void PrinterPort::write(std::uint16_t port, std::uint8_t value) {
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
