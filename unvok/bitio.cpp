#include "bitio.h"

#include <algorithm>
#include <cstring>

#include "state.h"

namespace unvok {

namespace {

// The most bytes kept over a refill.
constexpr std::uint16_t kept_bytes = 3;

}  // namespace

void bitio_init() {
  state.bitio.bit_buffer = 0;
  state.bitio.bit_count = 0;
}

void bitio_start() {
  BitioState& b = state.bitio;
  const PipelineState& p = state.pipe;
  std::uint32_t held = static_cast<std::uint32_t>(p.in_count - p.in_pos);
  std::uint32_t n = std::min(held, p.compressed_left);
  b.read_pos = p.in_pos;
  b.chunk_end = static_cast<std::uint16_t>(p.in_pos + n);
  b.keep_tail = false;
  b.stop = (n == 0);
  if (p.compressed_left <= held) {
    // The rest of the entry's data is in the buffer, ending inside it or
    // exactly at its end: nothing follows to wait for, so the stop point lies
    // beyond every byte of the chunk.
    b.stop_point = static_cast<std::uint16_t>(p.in_count + 1);
  } else {
    // More may follow after the next refill, even when the buffer holds
    // three bytes or fewer (a short read): then all of them are kept.
    b.stop_point = static_cast<std::uint16_t>(p.in_count > kept_bytes ? p.in_count - kept_bytes : 0);
  }
  unsigned before_stop = b.stop_point > 0 ? b.stop_point - 1u : 0u;
  b.quick_end = static_cast<std::uint16_t>(std::min<unsigned>(b.chunk_end, before_stop));
  bitio_check();
}

void bitio_check() {
  BitioState& b = state.bitio;
  if (b.read_pos >= b.stop_point) {
    b.keep_tail = true;
    b.stop = true;
  }
}

void bitio_fetch() {
  BitioState& b = state.bitio;
  if (b.read_pos == b.chunk_end) {
    // Missing bits read as 0; the bits below the unread ones already are 0.
    b.bit_count = static_cast<std::uint8_t>(b.bit_count + 8);
    b.stop = true;
    return;
  }
  unsigned byte = state.pipe.in_buf[b.read_pos];
  b.bit_buffer = static_cast<std::uint16_t>(b.bit_buffer | (byte << (8 - b.bit_count)));
  b.bit_count = static_cast<std::uint8_t>(b.bit_count + 8);
  ++b.read_pos;
  bitio_check();
}

void bitio_keep() {
  BitioState& b = state.bitio;
  PipelineState& p = state.pipe;
  if (!b.keep_tail) {
    p.carry_count = 0;
    return;
  }
  std::uint16_t tail = static_cast<std::uint16_t>(p.in_count - b.read_pos);
  std::memmove(p.in_buf, p.in_buf + b.read_pos, tail);
  p.carry_count = tail;
}

}  // namespace unvok
