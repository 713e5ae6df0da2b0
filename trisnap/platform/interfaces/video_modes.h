// The video BIOS mode numbers (interrupt 10h, function 00h) of the screens
// the capture program and its video services use.
#pragma once

#include <cstdint>

namespace bios {

inline constexpr std::uint8_t MODE_TEXT = 0x03;     // 80x25 colour text
inline constexpr std::uint8_t MODE_640X200 = 0x0E;  // 640x200, 16 colours
inline constexpr std::uint8_t MODE_640X350 = 0x10;  // 640x350, 16 colours
inline constexpr std::uint8_t MODE_640X480 = 0x12;  // 640x480, 16 colours
inline constexpr std::uint8_t MODE_VGA256 = 0x13;   // 320x200, 256 colours

}  // namespace bios
