/*
 * Feeds the input buffer's bytes to the expander slot for methods that need no decoding, in pieces
 * that fit the receiving buffer. Neither in_pos nor compressed_left is moved here.
 */
#include <cstring>

#include "pipeline.h"

namespace unvok {

namespace {

// The entry's bytes in the current load: in_buf[in_pos .. in_pos + count).
unsigned bytes_in_load() {
  const PipelineState& p = state.pipe;
  if (p.in_count <= p.in_pos) return 0;
  unsigned count = p.in_count - p.in_pos;
  // A load can reach past the entry: with 20000 bytes loaded, in_pos 27 and 500 left, the count is
  // 500, not 19973.
  if (count > p.compressed_left) count = static_cast<unsigned>(p.compressed_left);
  return count;
}

}  // namespace

void copy_stored() {
  PipelineState& p = state.pipe;
  const unsigned count = bytes_in_load();
  unsigned taken = 0;
  while (taken < count) {
    unsigned piece = count - taken;
    const unsigned room = p.out_capacity - p.out_count;
    if (piece > room) piece = room;
    std::memcpy(p.out_buf + p.out_count, p.in_buf + p.in_pos + taken, piece);
    p.out_count = static_cast<std::uint16_t>(p.out_count + piece);
    taken += piece;
    call(process_expander);
  }
}

void copy_packed() {
  PipelineState& p = state.pipe;
  const unsigned count = bytes_in_load();
  unsigned taken = 0;
  while (taken < count) {
    unsigned piece = count - taken;
    if (piece > p.mid_capacity) piece = p.mid_capacity;
    std::memcpy(p.mid_buf, p.in_buf + p.in_pos + taken, piece);
    // Each piece overwrites the buffer from its start, so the expander must use it up within the
    // call.
    p.mid_count = static_cast<std::uint16_t>(piece);
    taken += piece;
    call(process_expander);
  }
}

}  // namespace unvok
