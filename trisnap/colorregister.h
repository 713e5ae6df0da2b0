// COLORREGISTER: one VGA colour register as three bytes, red, green, blue.
//
// On the display the bytes hold the DAC's 6-bit intensities (0 to 63); in a
// PCX file the same record holds them times 4 (0, 4 ... 252).
#pragma once

#include <cstdint>

struct COLORREGISTER {
  std::uint8_t RED;
  std::uint8_t GREEN;
  std::uint8_t BLUE;
};
static_assert(sizeof(COLORREGISTER) == 3, "COLORREGISTER is three bytes");
