// The built-in moving test scene: a bright disc moves to and fro across a
// patterned background (a left-to-right ramp over a checkerboard), so that a
// live picture visibly changes and focus and gray levels can both be judged.
#pragma once

#include "emulator/scene.h"

namespace emulator {

class TestScene final : public Scene {
 public:
  std::uint8_t sample(int x, int y, std::uint64_t t_ns) const override;
  bool moving() const override { return true; }
};

}  // namespace emulator
