// The VGAGRAPH module: single pixels of the 256-colour mode, read and written
// straight in its video memory (offset y x 320 + x, computed in 16 bits).
#pragma once

#include <cstdint>

void PUTPIXEL256(std::uint16_t X, std::uint16_t Y, std::uint16_t COLOR);
std::uint16_t GETPIXEL256(std::uint16_t X, std::uint16_t Y);
