#pragma once

#include <cstdint>

namespace unvok {

struct BitioState {
  std::uint8_t unused;
};


}  // namespace unvok
