// The latest-frame slot between a camera's reader thread and the emulated
// PC: the reader publishes whole frames at the camera's pace, and the
// camera side of the emulation takes the newest one without ever waiting.
//
// Three frame buffers change hands through one atomic byte: the writer owns
// one (the back buffer), the reader one (the front buffer), and the third is
// the newest published frame, marked fresh until the reader takes it. A
// publish swaps the back buffer with the spare; a read that finds the spare
// fresh swaps it with the front buffer. Neither side ever sees a buffer the
// other is using, so a frame is never read half written.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class LatestFrameSlot {
 public:
  explicit LatestFrameSlot(std::size_t frame_bytes);

  // Writer side (one thread): the buffer to fill next, then publish() makes
  // it the latest frame and hands the writer another buffer.
  std::uint8_t* back() { return buffers_[back_].data(); }
  void publish();

  // Reader side (one thread): the newest published frame (all zero before
  // the first). The pointer stays valid until the next call.
  const std::uint8_t* latest();

  // How many frames have been published.
  std::uint64_t published() const { return published_.load(std::memory_order_relaxed); }

 private:
  static constexpr std::uint8_t index_mask = 0x03;
  static constexpr std::uint8_t fresh = 0x04;

  std::array<std::vector<std::uint8_t>, 3> buffers_;
  std::atomic<std::uint8_t> spare_{1};  // index of the spare buffer, | fresh
  std::uint8_t back_ = 2;               // writer's buffer
  std::uint8_t front_ = 0;              // reader's buffer
  std::atomic<std::uint64_t> published_{0};
};

}  // namespace host
