// The bit reads of the method-10 decoding loop, inline because they run for
// every bit of the stream. The buffer is refilled only when it runs short:
// below 8 bits for a peek or a multi-bit read, empty for a single bit.
//
// The tree walk of huf2_decode reads one bit per step; it holds the bit
// accumulator in a BitRun (in registers) for the whole walk and puts it back
// into the record at the end, so a step does not wait for its own store.
#pragma once

#include <cstdint>

#include "state.h"

namespace unvok {

// The quick path of bitio_fetch, for a byte that is neither at the chunk's
// end nor at the stop point: false when the checks of bitio_fetch are needed.
inline bool bitio_fetch_quick(unsigned& buffer, unsigned& count) {
  BitioState& b = state.bitio;
  if (b.read_pos >= b.quick_end) return false;
  buffer |= static_cast<unsigned>(state.pipe.in_buf[b.read_pos]) << (8 - count);
  count += 8;
  ++b.read_pos;
  return true;
}

// bitio_fetch on the record's accumulator.
inline void bitio_refill() {
  BitioState& b = state.bitio;
  unsigned buffer = b.bit_buffer;
  unsigned count = b.bit_count;
  if (bitio_fetch_quick(buffer, count)) {
    b.bit_buffer = static_cast<std::uint16_t>(buffer);
    b.bit_count = static_cast<std::uint8_t>(count);
  } else {
    bitio_fetch();
  }
}

// The next bit of the stream, 0 or 1.
inline unsigned bitio_getbit() {
  BitioState& b = state.bitio;
  if (b.bit_count == 0) bitio_refill();
  unsigned bit = b.bit_buffer >> 15;
  b.bit_buffer = static_cast<std::uint16_t>(b.bit_buffer << 1);
  --b.bit_count;
  return bit;
}

// The next 8 bits of the stream, not taken.
inline unsigned bitio_peek8() {
  BitioState& b = state.bitio;
  if (b.bit_count < 8) bitio_refill();
  return b.bit_buffer >> 8;
}

// Takes the next n bits (1 to 8), first bit most significant.
inline unsigned bitio_getbits(unsigned n) {
  BitioState& b = state.bitio;
  if (b.bit_count < 8) bitio_refill();
  unsigned value = b.bit_buffer >> (16 - n);
  b.bit_buffer = static_cast<std::uint16_t>(b.bit_buffer << n);
  b.bit_count = static_cast<std::uint8_t>(b.bit_count - n);
  return value;
}

// The bit accumulator, lifted out of the record for a run of single-bit
// reads.
struct BitRun {
  unsigned buffer;   // as bit_buffer: the unread bits at the top of 16
  unsigned count;    // as bit_count
};

inline BitRun bitio_begin_run() {
  return BitRun{state.bitio.bit_buffer, state.bitio.bit_count};
}

inline void bitio_end_run(const BitRun& run) {
  state.bitio.bit_buffer = static_cast<std::uint16_t>(run.buffer);
  state.bitio.bit_count = static_cast<std::uint8_t>(run.count);
}

// bitio_getbit within a run.
inline unsigned bitio_getbit(BitRun& run) {
  if (run.count == 0 && !bitio_fetch_quick(run.buffer, run.count)) {
    bitio_end_run(run);
    bitio_fetch();
    run = bitio_begin_run();
  }
  unsigned bit = (run.buffer >> 15) & 1;
  run.buffer = (run.buffer << 1) & 0xFFFF;
  --run.count;
  return bit;
}

}  // namespace unvok
