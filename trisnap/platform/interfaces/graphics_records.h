// The records and result codes the graphics library's calls (graphics.h)
// pass: shared by the program, which calls them, and the emulated PC, which
// answers them.
#pragma once

#include <cstdint>

// The library's palette record: how many entries it has and the colour
// register each of the 16 colour numbers selects.
struct PALETTETYPE {
  std::uint8_t SIZE;
  std::int8_t COLORS[16];
};

// Result codes; 0 is success, every failure is negative.
enum graphics_result : int {
  GRAPHICS_OK = 0,
  GRAPHICS_NOT_OPEN = -1,    // an operation needs an open library
  GRAPHICS_NO_ADAPTER = -2,  // detection found no EGA or VGA adapter
  GRAPHICS_NO_DRIVER = -3,   // no driver registered and no driver file on the path
  GRAPHICS_BAD_DRIVER = -4,  // the driver record is not one this library knows
  GRAPHICS_BAD_MODE = -10,   // the driver has no such mode
};

// A driver image held in the program; registering it means initialisation
// needs no driver file.
struct graphics_driver {
  const char* name;
  int modes;  // number of graphics modes the driver offers
};
extern const graphics_driver egavga_driver;
