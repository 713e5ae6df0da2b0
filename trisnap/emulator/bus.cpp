#include "emulator/bus.h"

namespace emulator {

bool Bus::attach(std::uint16_t first, std::uint16_t last, IoDevice& device) {
  if (first > last || used_ == ranges_.size()) return false;
  for (std::size_t i = 0; i < used_; ++i)
    if (first <= ranges_[i].last && ranges_[i].first <= last) return false;
  ranges_[used_++] = {first, last, &device};
  return true;
}

bool Bus::attach(PrinterPort& port) {
  if (!attach(port.base(), static_cast<std::uint16_t>(port.base() + PrinterPort::control_offset),
              static_cast<IoDevice&>(port)))
    return false;
  printer_ = &port;
  status_port_ = static_cast<std::uint32_t>(port.base() + PrinterPort::status_offset);
  control_port_ = static_cast<std::uint32_t>(port.base() + PrinterPort::control_offset);
  return true;
}

void Bus::detach(std::uint16_t first) {
  if (printer_ != nullptr && printer_->base() == first) {
    printer_ = nullptr;
    status_port_ = no_port;
    control_port_ = no_port;
  }
  for (std::size_t i = 0; i < used_; ++i) {
    if (ranges_[i].first == first) {
      ranges_[i] = ranges_[used_ - 1];
      --used_;
      return;
    }
  }
}

std::uint8_t Bus::read_elsewhere(std::uint16_t port) {
  IoDevice* device = find(port);
  return device != nullptr ? device->read(port) : 0xFF;
}

void Bus::write_elsewhere(std::uint16_t port, std::uint8_t value) {
  if (IoDevice* device = find(port)) device->write(port, value);
}

void Bus::trace(BusEvent::Kind kind, std::uint16_t port, std::uint8_t value) {
  trace_->record({kind, port, value, clock_.now_ns()});
}

void Bus::mask_interrupts() {
  masked_ = true;
  if (trace_ != nullptr) trace_->record({BusEvent::Kind::mask, 0, 0, clock_.now_ns()});
}

void Bus::unmask_interrupts() {
  masked_ = false;
  if (trace_ != nullptr) trace_->record({BusEvent::Kind::unmask, 0, 0, clock_.now_ns()});
}

}  // namespace emulator
