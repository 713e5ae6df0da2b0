#pragma once

#include <cstdint>

namespace unvok {

struct LzwState {
  std::uint8_t unused;
};

void lzw_init();
void lzw_process();
void lzw_finish();

}  // namespace unvok
