#include "emulator/bus.h"

namespace emulator {

bool Bus::attach(std::uint16_t first, std::uint16_t last, IoDevice& device) {
  if (first > last || used_ == ranges_.size()) return false;
  for (std::size_t i = 0; i < used_; ++i)
    if (first <= ranges_[i].last && ranges_[i].first <= last) return false;
  ranges_[used_++] = {first, last, &device};
  return true;
}

void Bus::detach(std::uint16_t first) {
  for (std::size_t i = 0; i < used_; ++i) {
    if (ranges_[i].first == first) {
      ranges_[i] = ranges_[used_ - 1];
      --used_;
      return;
    }
  }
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
