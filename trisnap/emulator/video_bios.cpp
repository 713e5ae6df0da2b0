/*
 * Turns BIOS colour and mode requests into port traffic on the bus. Each colour service writes an
 * index port once and then moves bytes through the data port, relying on the adapter to step
 * through components and registers. The mode itself and the palette bypass the bus and are set on
 * the adapter directly.
 */
#include "emulator/video_bios.h"

#include <algorithm>

namespace emulator {
namespace {

// The two-bit-per-gun colour of register value c (0 to 63).
Rgb6 two_bit_color(int c) {
  // The high bit adds 42 and the low bit 21, so a gun gives 0, 21, 42 or 63. Value 20 has bits 2
  // and 4 set: red 42, green 21, blue 0.
  auto gun = [c](int high_bit, int low_bit) {
    return static_cast<std::uint8_t>(((c >> high_bit) & 1) * 42 + ((c >> low_bit) & 1) * 21);
  };
  return {gun(2, 5), gun(1, 4), gun(0, 3)};
}

// Default colour register `reg` of the 256-colour mode.
Rgb6 vga256_default(int reg) {
  if (reg < 16) return two_bit_color(standard_palette[reg]);
  if (reg < 32) {
    auto v = static_cast<std::uint8_t>((reg - 16) * 63 / 15);
    return {v, v, v};
  }
  if (reg < 248) {
    int c = reg - 32;
    // The six levels are 0, 12, 25, 37, 50 and 63. Blue changes fastest: register 100 gives c =
    // 68, so steps 1, 5 and 2, or red 12, green 63, blue 25.
    auto step = [](int n) { return static_cast<std::uint8_t>(n * 63 / 5); };
    return {step(c / 36), step(c / 6 % 6), step(c % 6)};
  }
  auto v = static_cast<std::uint8_t>((reg - 248) * 63 / 7);
  return {v, v, v};
}

}  // namespace

void VideoBios::set_mode(std::uint8_t mode) {
  VideoMode next;
  switch (mode) {
    case bios::MODE_TEXT: next = VideoMode::text; break;
    case bios::MODE_640X200: next = VideoMode::ega640x200; break;
    case bios::MODE_640X350: next = VideoMode::ega640x350; break;
    case bios::MODE_640X480: next = VideoMode::ega640x480; break;
    case bios::MODE_VGA256: next = VideoMode::vga256; break;
    default: return;
  }
  // This comes before the palette and colour loads because observers may render the old screen
  // during the call, and need its old colours for that.
  adapter_.set_mode(next);
  mode_ = mode;
  const bool planar = next != VideoMode::text && next != VideoMode::vga256;
  for (int i = 0; i < VgaAdapter::palette_entries; ++i)
    adapter_.set_palette_entry(i, planar ? standard_palette[i] : static_cast<std::uint8_t>(i));
  load_default_colors(next == VideoMode::vga256);
}

void VideoBios::load_default_colors(bool vga256) {
  // One index write serves all 768 data writes, since the adapter moves on after each third byte.
  bus_.out(VgaAdapter::port_write_index, 0);
  for (int reg = 0; reg < VgaAdapter::register_count; ++reg) {
    Rgb6 c = vga256 ? vga256_default(reg) : two_bit_color(reg & 63);
    bus_.out(VgaAdapter::port_data, c.red);
    bus_.out(VgaAdapter::port_data, c.green);
    bus_.out(VgaAdapter::port_data, c.blue);
  }
}

void VideoBios::set_color_register(std::uint16_t reg, std::uint8_t red, std::uint8_t green,
                                   std::uint8_t blue) {
  // The cast keeps the low eight bits, so 256 addresses register 0, whereas the block services
  // ignore such a start.
  bus_.out(VgaAdapter::port_write_index, static_cast<std::uint8_t>(reg));
  bus_.out(VgaAdapter::port_data, red);
  bus_.out(VgaAdapter::port_data, green);
  bus_.out(VgaAdapter::port_data, blue);
}

void VideoBios::set_color_block(std::uint16_t first, std::uint16_t count,
                                const std::uint8_t* table) {
  if (first >= VgaAdapter::register_count) return;
  // With first 250 and count 10, n is 6 and 18 table bytes are used. Without the limit the index
  // would wrap and overwrite register 0 onward.
  const int n = std::min<int>(count, VgaAdapter::register_count - first);
  bus_.out(VgaAdapter::port_write_index, static_cast<std::uint8_t>(first));
  for (int i = 0; i < n * 3; ++i) bus_.out(VgaAdapter::port_data, table[i]);
}

Rgb6 VideoBios::read_color_register(std::uint16_t reg) {
  bus_.out(VgaAdapter::port_read_index, static_cast<std::uint8_t>(reg));
  Rgb6 c;
  c.red = bus_.in(VgaAdapter::port_data);
  c.green = bus_.in(VgaAdapter::port_data);
  c.blue = bus_.in(VgaAdapter::port_data);
  return c;
}

void VideoBios::read_color_block(std::uint16_t first, std::uint16_t count, std::uint8_t* table) {
  if (first >= VgaAdapter::register_count) return;
  const int n = std::min<int>(count, VgaAdapter::register_count - first);
  bus_.out(VgaAdapter::port_read_index, static_cast<std::uint8_t>(first));
  // The table needs room for three bytes per register actually read, in the order red, green,
  // blue.
  for (int i = 0; i < n * 3; ++i) table[i] = bus_.in(VgaAdapter::port_data);
}

}  // namespace emulator
