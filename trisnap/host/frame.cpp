/*
 * Converts video memory to 24-bit host pixels by first building a table of 256 colours, then
 * looking up each pixel's byte in it.
 */
#include "host/frame.h"

#include <array>

namespace host {

void render(const emulator::VgaAdapter& adapter, Frame& frame) {
  frame.text = !adapter.graphics();
  frame.width = adapter.width();
  frame.height = adapter.height();
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
  frame.rgb.resize(pixels * 3);
  if (pixels == 0) return;

  // Host colour of each possible pixel byte, through the palette in the
  // 16-colour modes.
  using emulator::VgaAdapter;
  const bool direct = adapter.mode() == emulator::VideoMode::vga256;
  std::array<std::array<std::uint8_t, 3>, VgaAdapter::register_count> colours{};
  for (int v = 0; v < VgaAdapter::register_count; ++v) {
    // palette_entry uses the low four bits of v, so the 16 colours repeat through the table and
    // any memory byte is a valid index.
    const emulator::Rgb6 c = adapter.color_register(direct ? v : adapter.palette_entry(v));
    colours[v] = {expand_component(c.red), expand_component(c.green), expand_component(c.blue)};
  }
  const std::uint8_t* memory = adapter.memory();
  std::uint8_t* out = frame.rgb.data();
  // One running index suffices because rows are packed at the mode's own width; 640x350 reads the
  // first 224,000 bytes.
  for (std::size_t i = 0; i < pixels; ++i, out += 3) {
    const auto& c = colours[memory[i]];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
  }
}

}  // namespace host
