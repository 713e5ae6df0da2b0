#include "method10/position_code.h"

namespace unvok {

namespace {

// The first upper value of each code length from 4 to 8; value 0 alone has
// length 3.
constexpr std::uint8_t first_of_length[5] = {1, 4, 12, 24, 48};

constexpr unsigned upper_values = 64;

}  // namespace

void PositionCode::build() {
  for (unsigned v = 0; v < upper_values; ++v) {
    unsigned length = 3;
    for (std::uint8_t first : first_of_length) {
      if (v >= first) ++length;
    }
    code_length[v] = static_cast<std::uint8_t>(length);
  }
  // Canonical codes in order of upper value (which is also the order of
  // length); each code fills the 2^(8 - length) table entries it begins.
  // The lengths meet the Kraft equality, so the table is filled exactly.
  unsigned code = 0;
  unsigned previous_length = code_length[0];
  for (unsigned v = 0; v < upper_values; ++v) {
    const unsigned length = code_length[v];
    code <<= length - previous_length;
    previous_length = length;
    const unsigned span = 1u << (8 - length);
    for (unsigned k = 0; k < span; ++k) {
      lookup[(code << (8 - length)) + k] = static_cast<std::uint16_t>(v | (length << 8));
    }
    ++code;
  }
}

}  // namespace unvok
