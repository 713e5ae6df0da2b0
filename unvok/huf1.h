/*
 * Declares a one-byte record type, with no functions beside it.
 */
#pragma once

#include <cstdint>

namespace unvok {

struct Huf1State {
  std::uint8_t unused;
};


}  // namespace unvok
