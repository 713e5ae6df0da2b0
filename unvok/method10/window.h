// The method-10 decoder: the sliding window and the copying, over the bit
// input, the adaptive symbol code and the position code.
//
// The window is the first 8192 bytes of the work area, followed by 58 spare
// bytes that take the part of a copy running past the window's end. Output
// byte k of an entry is written at window position k mod 8192, and the window
// goes to the intermediate buffer in whole blocks of 8192 bytes. Copies are 3
// to 59 bytes long and reach 1 to 4096 bytes back, so the window is twice the
// reach and a copy's destination never needs a wrap test.
#pragma once

#include <cstddef>
#include <cstdint>

#include "method10/adaptive_code.h"
#include "method10/bit_input.h"
#include "method10/position_code.h"
#include "handoff/handoff.h"

namespace unvok {

class Method10Decoder {
 public:
  static constexpr unsigned window_size = 8192;
  static constexpr unsigned spare_size = 58;  // behind the window: the longest copy minus one
  static constexpr unsigned min_copy = 3;
  // Work-area bytes the window and its spare bytes take.
  static constexpr std::size_t work_area_bytes = window_size + spare_size;

  // Starts an entry: empties the bit buffer, builds both codes and fills the
  // window (zeros, then 58 spaces at its end) in work_area, which must hold
  // work_area_bytes and stays in use until the entry is finished.
  void begin_entry(std::uint8_t* work_area);

  // Decodes the chunk's symbols into the window, handing whole blocks of it to
  // mid (and mid to next whenever it fills). Returns where the bytes to keep
  // over the refill begin: the caller moves in.buffer[returned .. in.held) to
  // the start of the buffer and reads the next load in behind them.
  std::uint16_t decode(const Chunk& in, MidBuffer& mid, Expander& next);

  // Hands on the window's last partial block and mid.
  void finish(MidBuffer& mid, Expander& next);

  // Where the next output byte goes in the window, 0 to 8191.
  unsigned window_pos() const { return window_pos_; }
  const AdaptiveCode& symbols() const { return symbols_; }

 private:
  void flush(unsigned count, MidBuffer& mid, Expander& next);

  // sliding window (its bytes are in the work area)
  std::uint8_t* window_ = nullptr;
  unsigned window_pos_ = 0;  // where the next output byte goes, 0 to 8191 between symbols

  // the stream
  BitInput bits_;           // bit accumulator, kept from one load to the next
  AdaptiveCode symbols_;    // literal, end and copy-length symbols
  PositionCode positions_;  // copy positions
};

}  // namespace unvok
