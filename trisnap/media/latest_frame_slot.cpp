/*
 * Ownership moves by exchanging indices, never pixels; the acquire-release order makes everything
 * written before a publish visible to the reader that takes it.
 */
#include "media/latest_frame_slot.h"

namespace host {

LatestFrameSlot::LatestFrameSlot(std::size_t frame_bytes) {
  for (std::vector<std::uint8_t>& b : buffers_) b.assign(frame_bytes, 0);
}

void LatestFrameSlot::publish() {
  back_ = spare_.exchange(static_cast<std::uint8_t>(back_ | fresh), std::memory_order_acq_rel) &
          index_mask;
  published_.fetch_add(1, std::memory_order_relaxed);
}

const std::uint8_t* LatestFrameSlot::latest() {
  // With nothing fresh, the front buffer is kept and returned again.
  if ((spare_.load(std::memory_order_relaxed) & fresh) != 0)
    front_ = spare_.exchange(front_, std::memory_order_acq_rel) & index_mask;
  return buffers_[front_].data();
}

}  // namespace host
