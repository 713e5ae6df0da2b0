/*
 * Works the one-shot out from time stamps instead of counting: nothing runs between port accesses,
 * and both the output and the count are derived from the clock time since the last trigger. A
 * control word disarms the channel, a complete count arms it in mode 1, and a rising gate then
 * starts the shot.
 */
#include "emulator/pit.h"

namespace emulator {

bool Pit2::output() const {
  if (!armed_ || !triggered_) return true;
  return clock_.now_ns() - trigger_ns_ >= ticks_ns(reload_ticks());
}

std::uint8_t Pit2::read(std::uint16_t port) {
  switch (port) {
    case counter_port: return read_count();
    case gate_port: return port61_;
    case output_port: return output() ? output_bit : 0x00;
    default: return 0xFF;
  }
}

void Pit2::write(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case control_port: write_control(value); break;
    case counter_port: write_count(value); break;
    case gate_port: {
      // Only a change from 0 to 1 triggers, so the gate must be dropped before a restart. The old
      // port61_ is compared before it is overwritten.
      const bool rising = (port61_ & gate_bit) == 0 && (value & gate_bit) != 0;
      port61_ = value;
      if (rising && armed_) {
        triggered_ = true;
        trigger_ns_ = clock_.now_ns();
      }
      break;
    }
    default: break;
  }
}

void Pit2::write_control(std::uint8_t value) {
  const PitControlWord word{value};
  if (word.channel() != channel) return;  // another channel, or read-back
  if (word.access() == PitAccess::latch) {
    latch_ = current_count();
    latched_ = true;
    read_low_next_ = true;
    return;
  }
  access_ = word.access();
  mode_ = word.mode();
  armed_ = false;
  triggered_ = false;
  latched_ = false;
  low_byte_next_ = true;
  read_low_next_ = true;
}

void Pit2::write_count(std::uint8_t value) {
  if (access_ == PitAccess::low_byte) {
    reload_ = value;
  } else if (access_ == PitAccess::high_byte) {
    reload_ = static_cast<std::uint16_t>(value << 8);
  } else if (access_ == PitAccess::low_then_high) {
    if (low_byte_next_) {
      pending_low_ = value;
      low_byte_next_ = false;
      // Until the high byte arrives, reload_ and armed_ keep their values.
      return;
    }
    reload_ = static_cast<std::uint16_t>(value << 8 | pending_low_);
    low_byte_next_ = true;
  } else {
    return;
  }
  armed_ = mode_ == PitMode::hardware_one_shot;
}

std::uint16_t Pit2::current_count() const {
  if (!armed_ || !triggered_) return reload_;
  const std::uint64_t elapsed = clock_.now_ns() - trigger_ns_;
  const std::uint64_t ticks = elapsed * input_hz / 1'000'000'000;
  // The count runs on past zero and wraps at 16 bits: a count of 3 reads 65534 after 5 ticks.
  return static_cast<std::uint16_t>(reload_ticks() - ticks % 65536);
}

std::uint8_t Pit2::read_count() {
  const std::uint16_t count = latched_ ? latch_ : current_count();
  bool low = access_ != PitAccess::high_byte;
  bool last_byte = true;
  if (access_ == PitAccess::low_then_high) {
    low = read_low_next_;
    read_low_next_ = !read_low_next_;
    last_byte = !low;
  }
  // In low-then-high access the latch is held until the high byte is read, so both bytes come from
  // the same count.
  if (last_byte) latched_ = false;
  return low ? static_cast<std::uint8_t>(count & 0xFF) : static_cast<std::uint8_t>(count >> 8);
}

}  // namespace emulator
