// A finished picture of the emulated screen in host colours, as presenters
// and the screen dump receive it.
#pragma once

#include <cstdint>
#include <vector>

#include "emulator/vga_adapter.h"

namespace host {

struct Frame {
  bool text = true;  // the text screen is showing; no pixels
  int width = 0;     // pixels per row
  int height = 0;    // rows
  std::vector<std::uint8_t>
      rgb;  // width x height x 3 bytes, 8 bits per component, rows from the top
};

// A 6-bit DAC component as an 8-bit host component: 0 -> 0, 63 -> 255.
constexpr std::uint8_t expand_component(std::uint8_t v) {
  return static_cast<std::uint8_t>((v << 2) | (v >> 4));
}

// The adapter's screen in host colours; reuses the frame's storage.
void render(const emulator::VgaAdapter& adapter, Frame& frame);

}  // namespace host
