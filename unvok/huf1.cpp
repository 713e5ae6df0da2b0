#include "huf1.h"

#include "bitio_inline.h"
#include "state.h"

namespace unvok {

namespace {

// The first upper value of each code length from 4 to 8; value 0 alone has
// length 3.
constexpr std::uint8_t first_of_length[5] = {1, 4, 12, 24, 48};

constexpr unsigned upper_values = 64;

}  // namespace

void huf1_build() {
  Huf1State& h = state.huf1;
  for (unsigned v = 0; v < upper_values; ++v) {
    unsigned length = 3;
    for (std::uint8_t first : first_of_length) {
      if (v >= first) ++length;
    }
    h.code_length[v] = static_cast<std::uint8_t>(length);
  }
  // Canonical codes in order of upper value (which is also the order of
  // length); each code fills the 2^(8 - length) table entries it begins.
  // The lengths meet the Kraft equality, so the table is filled exactly.
  unsigned code = 0;
  unsigned previous_length = h.code_length[0];
  for (unsigned v = 0; v < upper_values; ++v) {
    unsigned length = h.code_length[v];
    code <<= length - previous_length;
    previous_length = length;
    unsigned span = 1u << (8 - length);
    for (unsigned k = 0; k < span; ++k) {
      h.lookup[(code << (8 - length)) + k] = static_cast<std::uint16_t>(v | (length << 8));
    }
    ++code;
  }
}

unsigned huf1_decode() {
  unsigned entry = state.huf1.lookup[bitio_peek8()];
  bitio_getbits(entry >> 8);
  unsigned low = bitio_getbits(6);
  return ((entry & 0xFFu) << 6) | low;
}

}  // namespace unvok
