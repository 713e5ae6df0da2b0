// The fixed prefix code of a copy's position.
//
// A position is 12 bits: the upper six bits as a canonical prefix code of 3
// to 8 bits, then the lower six bits plain. The code is decoded with one
// look-up of the next 8 bits of the stream.
#pragma once

#include <cstdint>

#include "method10/bit_input.h"

namespace unvok {

struct PositionCode {
  std::uint8_t code_length[64];  // code length of each upper value, 3 to 8
  // Indexed by the next 8 bits of the stream: the upper value whose code
  // those bits begin with (low byte) and that code's length (high byte).
  std::uint16_t lookup[256];

  // Derives the code lengths and fills the look-up table; at every entry.
  void build();

  // Reads one position, 0 to 4095.
  unsigned decode(BitInput& in) const {
    const unsigned entry = lookup[in.peek8()];
    in.bits(entry >> 8);
    const unsigned low = in.bits(6);
    return ((entry & 0xFFu) << 6) | low;
  }
};

}  // namespace unvok
