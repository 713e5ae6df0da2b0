#pragma once

#include <cstdint>

namespace unvok {

struct SlState {
  std::uint8_t unused;
};

void sl_init();
void sl_process();
void sl_finish();

}  // namespace unvok
