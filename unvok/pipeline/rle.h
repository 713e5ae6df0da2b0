// The expander stage: run-length expansion (methods 3, 8 and 10) and the
// plain pass-through of method 9.
//
// Coding: 0x90 0x00 is one literal 0x90; 0x90 c (c >= 1) adds c - 1 copies of
// the last byte; every other byte stands for itself. A marker whose count byte
// has not come yet waits for the next piece of the intermediate buffer. The
// last byte and the waiting marker are kept in the pipeline record.
#pragma once

#include <cstdint>

namespace unvok {

inline constexpr std::uint8_t run_marker = 0x90;

void rle_init();
void rle_process();
void rle_finish();
void pass_through();

}  // namespace unvok
