#include "emulator/digitizer.h"

#include <algorithm>

namespace emulator {

void Digitizer::control_written(std::uint8_t value) {
  const std::uint64_t now = clock_.now_ns();
  forget_status();
  const std::uint8_t falling = control_ & static_cast<std::uint8_t>(~value);
  const std::uint8_t rising = value & static_cast<std::uint8_t>(~control_);
  control_ = value;

  if ((falling & strobe) != 0) {
    if ((value & select_in) != 0)
      count_low_ = data_;
    else
      count_high_ = data_;
    strobed_ = true;
  }
  if ((falling & auto_feed) != 0) {
    if ((value & init) != 0)
      request_sample(now);
    else
      commit_count(now);
  }
  if ((rising & select_in) != 0) acknowledge(now);
}

void Digitizer::acknowledge(std::uint64_t now) {
  ack_ns_ = now;
  next_edge_ns_ = camera_.next_falling_edge_after(now);
  request_pending_ = false;
}

void Digitizer::commit_count(std::uint64_t now) {
  pixel_count_ = static_cast<std::uint16_t>(count_high_ << 8 | count_low_);
  const bool fresh = strobed_;
  strobed_ = false;
  if (pixel_count_ != 0 || !fresh) return;
  request_pending_ = false;
  const bool was_latched = latched(now);
  camera_.genlock(now);
  // The restarted field begins with a falling edge, which sets the latch.
  if (!was_latched) next_edge_ns_ = now;
}

void Digitizer::request_sample(std::uint64_t now) {
  const int row = camera_.frame_row(now);
  const int column = static_cast<int>(pixel_count_) - first_pixel_count;
  sample_ = row < 0 ? 0 : scene_.sample(column, row, now);
  request_pending_ = true;
  ready_ns_ = now + sample_ready_ns;
}

// Between writes the status changes only when the sync level does, when a
// requested sample becomes ready, when the sync latch sets and when
// level_after_ack_ns have passed since the acknowledge; each case below
// says which of these moments comes first.
ParallelDevice::Status Digitizer::status_at(std::uint64_t now) {
  const bool select = (control_ & select_in) != 0;
  const bool initialising = (control_ & init) != 0;

  bool low;
  std::uint64_t until = forever_ns;
  std::uint8_t data_bits = 0;
  if (!select) {
    const CameraSignal::Level level = camera_.sync_level(now);
    low = level.low;
    until = level.until_ns;
    if (initialising) data_bits = sample_ & 0x30;
  } else {
    if (initialising) data_bits = static_cast<std::uint8_t>((sample_ & 0x0F) << 4);
    if (initialising && request_pending_) {
      low = now >= ready_ns_;
      if (!low) until = ready_ns_;
    } else if (latched(now)) {
      low = true;
    } else {
      // Not latched yet: that happens at next_edge_ns_ at the latest.
      until = next_edge_ns_;
      const std::uint64_t level_from = ack_ns_ + level_after_ack_ns;
      if (now < level_from) {
        low = false;
        until = std::min(until, level_from);
      } else {
        const CameraSignal::Level level = camera_.sync_level(now);
        low = level.low;
        until = std::min(until, level.until_ns);
      }
    }
  }
  return {static_cast<std::uint8_t>(data_bits | (low ? 0x00 : signal_bit)), until};
}

}  // namespace emulator
