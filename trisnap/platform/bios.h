// The video BIOS services (interrupt 10h) and the 256-colour video memory, as
// the capture program sees them. Every service works on the VGA adapter of
// the bound machine (machine_binding.h). Colour components are 6-bit DAC values (0 to 63); a table
// of colour registers is red, green, blue bytes for each register in turn.
#pragma once

#include <cstdint>

#include "platform/interfaces/video_modes.h"

namespace bios {

// Function 00h: sets a video mode: 13h (320x200, 256 colours), 03h (text),
// or the 16-colour modes 0Eh (640x200), 10h (640x350), 12h (640x480). The
// screen is cleared and the mode's default colour registers and palette are
// loaded. Other numbers are ignored.
void set_video_mode(std::uint8_t mode);

// Function 0Fh: the current video mode number.
std::uint8_t get_video_mode();

// Function 10h/10h: sets colour register `reg` (low 8 bits used); each
// component keeps its low 6 bits.
void set_color_register(std::uint16_t reg, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// Function 10h/12h: sets `count` colour registers from `first` on from a table
// of 3 x count bytes. Registers past 255 are not set.
void set_color_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table);

// Function 10h/15h: reads colour register `reg` (low 8 bits used).
void read_color_register(std::uint16_t reg, std::uint8_t* red, std::uint8_t* green,
                         std::uint8_t* blue);

// Function 10h/17h: reads `count` colour registers from `first` on into a
// table of 3 x count bytes. Registers past 255 are not read.
void read_color_block(std::uint16_t first, std::uint16_t count, std::uint8_t* table);

// The 256-colour video memory, the segment at 0xA000: 65,536 bytes, of which
// the first 64,000 are the screen of mode 13h (pixel (x, y) at y x 320 + x).
// Any 16-bit offset stays inside the segment.
inline constexpr std::uint32_t SEGMENT_SIZE = 65536;
std::uint8_t* video_segment_a000();

}  // namespace bios
