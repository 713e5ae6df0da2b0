// The video BIOS (interrupt 10h) of the emulated PC: mode set and query and
// the colour-register services, programmed through the adapter's DAC ports
// on the I/O bus as the real BIOS does, so that each access takes bus time
// and is traced.
//
// A mode set loads the mode's default colour registers and palette:
//   text (03h) and the 16-colour modes (0Eh 640x200, 10h 640x350,
//   12h 640x480): registers 0 to 63 hold the 64 colours of the two-bit-per-
//   gun scheme (bits 0-2 give blue, green, red at 2/3 intensity, bits 3-5 add
//   1/3), repeated over registers 64 to 255;
//   the 256-colour mode (13h): 16 standard colours, a 16-step gray ramp,
//   a 6 x 6 x 6 colour cube and an 8-step gray ramp.
// The palette gets the 16 standard colours' registers 0-5, 20, 7, 56-63 in
// the 16-colour modes and 0 to 15 in the other modes.
#pragma once

#include <array>
#include <cstdint>

#include "emulator/bus.h"
#include "emulator/vga_adapter.h"
#include "platform/interfaces/video_modes.h"

namespace emulator {

// The colour registers the 16 standard colours use in the 16-colour modes:
// the palette a 16-colour mode set loads.
inline constexpr std::array<std::uint8_t, VgaAdapter::palette_entries> standard_palette = {
    0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

class VideoBios {
 public:
  // `bus` reaches `adapter` at its DAC ports.
  VideoBios(VgaAdapter& adapter, Bus& bus) : adapter_(adapter), bus_(bus) {}

  // 00h. Unknown mode numbers leave everything as it is.
  void set_mode(std::uint8_t mode);
  // 0Fh.
  std::uint8_t mode() const { return mode_; }

  // 10h/10h.
  void set_color_register(std::uint16_t reg, std::uint8_t red, std::uint8_t green,
                          std::uint8_t blue);
  // 10h/12h: count registers from first, stopping at register 255.
  void set_color_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table);
  // 10h/15h.
  Rgb6 read_color_register(std::uint16_t reg);
  // 10h/17h: count registers from first, stopping at register 255.
  void read_color_block(std::uint16_t first, std::uint16_t count, std::uint8_t* table);

  VgaAdapter& adapter() { return adapter_; }

 private:
  void load_default_colors(bool vga256);

  VgaAdapter& adapter_;
  Bus& bus_;
  std::uint8_t mode_ = bios::MODE_TEXT;
};

}  // namespace emulator
