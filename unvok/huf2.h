#pragma once

#include <cstdint>

namespace unvok {

struct Huf2State {
  std::uint8_t unused;
};


}  // namespace unvok
