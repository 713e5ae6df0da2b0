// The expander stage: run-length expansion (methods 3, 8 and 10) and the
// plain pass-through of method 9.
//
// Coding: 0x90 0x00 is one literal 0x90; 0x90 c (c >= 1) adds c - 1 copies of
// the last byte; every other byte stands for itself. A marker whose count byte
// has not come yet waits for the next piece of mid_buf.
#pragma once

#include <cstdint>

namespace unvok {

inline constexpr std::uint8_t run_marker = 0x90;

struct RleState {
  std::uint8_t last_byte;              // byte a run repeats; kept across entries
  std::uint16_t marker_pending;        // a marker waits for its count byte
};

void rle_init();
void rle_process();
void rle_finish();
void pass_through();

}  // namespace unvok
