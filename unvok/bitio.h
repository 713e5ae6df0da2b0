// Bit input of the method-10 decoder.
//
// The decoder reads its bit stream straight from the pipeline's input buffer,
// most significant bit first, one byte at a time into a 16-bit buffer. Near
// the end of the bytes held in `in_buf` it stops early and keeps the unread
// tail (at most three bytes) at the start of `in_buf` through `carry_count`,
// so that the next load continues the stream without a gap. The bit reads
// used by the decoding loop are inline, in bitio_inline.h.
#pragma once

#include <cstdint>

namespace unvok {

struct BitioState {
  // bit accumulator (kept from one load to the next)
  std::uint16_t bit_buffer;   // unread bits at the top, in stream order; the rest 0
  std::uint8_t bit_count;     // number of unread bits in bit_buffer, at most 16

  // current chunk of in_buf (set anew by every sl_process)
  std::uint16_t read_pos;     // in_buf offset of the next byte to fetch
  std::uint16_t chunk_end;    // end of this entry's bytes in this load
  std::uint16_t stop_point;   // fetching at or beyond it keeps the rest for the next load
  std::uint16_t quick_end;    // below it a fetch meets neither chunk_end nor stop_point
  bool keep_tail;             // stop_point was reached: the unfetched bytes are kept
  bool stop;                  // the decoding loop ends before the next symbol
};

// Empties the bit buffer; once per entry.
void bitio_init();

// Sets up the chunk of the current load, in_buf[in_pos .. in_pos + n) with
// n = min(in_count - in_pos, compressed_left), and its stop point.
void bitio_start();

// The stop-point check, made at set-up and after every fetched byte.
void bitio_check();

// Puts the next byte of the chunk below the unread bits. At the chunk's end
// it adds eight zero bits instead and sets stop.
void bitio_fetch();

// Moves the bytes that were never fetched to the start of in_buf and sets
// carry_count when the stop point was reached; at the end of sl_process.
void bitio_keep();

}  // namespace unvok
