/*
 * Models one timer channel by arithmetic on the clock: nothing ticks, and the output and the count
 * are worked out from the time since the trigger whenever they are read. A program writes the
 * control byte, then the count, then raises bit 0 of the gate port to start the timing.
 */
#include "platform/pit.h"

namespace platform {

bool Pit2::output() const {
  if (!armed_ || !triggered_) return true;
  return clock_.now_ns() - trigger_ns_ >= ticks_ns(reload_ticks());
}

std::uint8_t Pit2::read(std::uint16_t port) {
  switch (port) {
    case counter_port: return read_count();
    case gate_port: return port61_;
    case output_port: return output() ? 0x20 : 0x00;
    default: return 0xFF;
  }
}

void Pit2::write(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case control_port: write_control(value); break;
    case counter_port: write_count(value); break;
    case gate_port: {
      // Only a change of bit 0 from 0 to 1 triggers, so the bit must be cleared before the next
      // start. A rise while unarmed is not remembered.
      const bool rising = (port61_ & 0x01) == 0 && (value & 0x01) != 0;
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
  if ((value >> 6) != 2) return;  // another channel, or read-back
  const std::uint8_t access = (value >> 4) & 3;
  // Access 0 freezes the count and leaves the mode and arming alone, so both bytes of a following
  // read belong to one moment.
  if (access == 0) {
    latch_ = current_count();
    latched_ = true;
    read_low_next_ = true;
    return;
  }
  access_ = access;
  mode_ = (value >> 1) & 7;
  armed_ = false;
  triggered_ = false;
  latched_ = false;
  low_byte_next_ = true;
  read_low_next_ = true;
}

void Pit2::write_count(std::uint8_t value) {
  if (access_ == 1) {
    reload_ = value;
  } else if (access_ == 2) {
    reload_ = static_cast<std::uint16_t>(value << 8);
  } else if (access_ == 3) {
    if (low_byte_next_) {
      pending_low_ = value;
      low_byte_next_ = false;
      return;
    }
    // Low byte first: 0x34 and then 0x12 give 0x1234. Arming waits for this second byte.
    reload_ = static_cast<std::uint16_t>(value << 8 | pending_low_);
    low_byte_next_ = true;
  } else {
    return;
  }
  armed_ = mode_ == 1;
}

std::uint16_t Pit2::current_count() const {
  if (!armed_ || !triggered_) return reload_;
  const std::uint64_t elapsed = clock_.now_ns() - trigger_ns_;
  const std::uint64_t ticks = elapsed * input_hz / 1'000'000'000;
  // The count runs on past zero and wraps in 16 bits: from 100, 101 ticks give 65535.
  return static_cast<std::uint16_t>(reload_ticks() - ticks % 65536);
}

std::uint8_t Pit2::read_count() {
  const std::uint16_t count = latched_ ? latch_ : current_count();
  bool low = access_ != 2;
  bool last_byte = true;
  if (access_ == 3) {
    low = read_low_next_;
    read_low_next_ = !read_low_next_;
    last_byte = !low;
  }
  // With two-byte access the latch is held until the high byte has been read.
  if (last_byte) latched_ = false;
  return low ? static_cast<std::uint8_t>(count & 0xFF) : static_cast<std::uint8_t>(count >> 8);
}

}  // namespace platform
