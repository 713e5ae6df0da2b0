/*
 * Sits between the program and the graphics library and video BIOS. INITGRAPHICS must succeed
 * first; a graphics mode is then set, and a palette loaded after it. Colour levels run from 0 to
 * 63 for each component.
 */
#include "vga.h"

#include <cstdio>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "status.h"

// The steps widen towards white: 3 between entries 1 and 2, but 7 between the last two.
const COLORREGISTER GRAY16COLORPALETTE[16] = {
    {0, 0, 0},    {5, 5, 5},    {8, 8, 8},    {11, 11, 11}, {14, 14, 14}, {17, 17, 17},
    {20, 20, 20}, {24, 24, 24}, {28, 28, 28}, {32, 32, 32}, {36, 36, 36}, {40, 40, 40},
    {45, 45, 45}, {50, 50, 50}, {56, 56, 56}, {63, 63, 63}};

#define GRAY(V) \
  { V, V, V }
// The ramp is darker than a straight line in the middle: register 32 holds level 26, while
// register 63 holds 63. Registers 0 to 4 are all black.
const COLORREGISTER GRAY64COLORPALETTE[256] = {
    GRAY(0),  GRAY(0),  GRAY(0),  GRAY(0),  GRAY(0),  GRAY(1),  GRAY(1),  GRAY(2),
    GRAY(3),  GRAY(3),  GRAY(4),  GRAY(5),  GRAY(6),  GRAY(7),  GRAY(8),  GRAY(9),
    GRAY(10), GRAY(10), GRAY(11), GRAY(12), GRAY(13), GRAY(14), GRAY(15), GRAY(16),
    GRAY(18), GRAY(19), GRAY(20), GRAY(21), GRAY(22), GRAY(23), GRAY(24), GRAY(25),
    GRAY(26), GRAY(27), GRAY(28), GRAY(29), GRAY(31), GRAY(32), GRAY(33), GRAY(34),
    GRAY(35), GRAY(36), GRAY(37), GRAY(39), GRAY(40), GRAY(41), GRAY(42), GRAY(43),
    GRAY(44), GRAY(46), GRAY(47), GRAY(48), GRAY(49), GRAY(50), GRAY(52), GRAY(53),
    GRAY(54), GRAY(55), GRAY(56), GRAY(58), GRAY(59), GRAY(60), GRAY(61), GRAY(63)};
#undef GRAY

void INITGRAPHICS() {
  // Closes any earlier session of the library before a new one is opened.
  closegraph();
  // Driver 0 asks the library to detect the adapter.
  std::int16_t G_DRIVER = 0;
  std::int16_t G_MODE = 0;
  registerbgidriver(egavga_driver);
  initgraph(&G_DRIVER, &G_MODE, "");
  const int G_ERROR = graphresult();
  if (G_ERROR < 0) {
    std::printf("Initgraph error: %s.\n", grapherrormsg(G_ERROR));
    console::exit_program(NOGRAPHICS);
  }
  // The library stays open while the screen is back in text, so a later setgraphmode can enter
  // graphics.
  restorecrtmode();
}

std::uint16_t GETVIDEOMODE() { return bios::get_video_mode(); }

void SET256COLORMODE() {
  // The library enters graphics first and the BIOS call then replaces its mode; in the other order
  // the library's mode would be the one left on screen.
  setgraphmode(0);
  bios::set_video_mode(bios::MODE_VGA256);
}

void SETACOLORREG(std::uint16_t REGNUM, std::uint16_t RED, std::uint16_t GREEN,
                  std::uint16_t BLUE) {
  // Only the low byte of each component is passed on, so 256 becomes 0.
  bios::set_color_register(REGNUM, static_cast<std::uint8_t>(RED), static_cast<std::uint8_t>(GREEN),
                           static_cast<std::uint8_t>(BLUE));
}

void GETACOLORREG(std::uint16_t REGNUM, std::uint16_t* RED, std::uint16_t* GREEN,
                  std::uint16_t* BLUE) {
  std::uint8_t r = 0, g = 0, b = 0;
  bios::read_color_register(REGNUM, &r, &g, &b);
  *RED = r;
  *GREEN = g;
  *BLUE = b;
}

void LOADGRAY16PALETTE() {
  PALETTETYPE PALETTE;
  PALETTE.SIZE = 16;
  for (int INDEX = 0; INDEX < 16; ++INDEX) PALETTE.COLORS[INDEX] = static_cast<std::int8_t>(INDEX);
  // The table is handed over as raw bytes, so the layout of COLORREGISTER must match what
  // set_color_block reads.
  bios::set_color_block(0, 16, reinterpret_cast<const std::uint8_t*>(GRAY16COLORPALETTE));
  // The one-to-one palette is needed for pixel values 0 to 15 to appear as rising grays.
  setallpalette(&PALETTE);
}

void LOADGRAY64PALETTE() {
  bios::set_color_block(0, 64, reinterpret_cast<const std::uint8_t*>(GRAY64COLORPALETTE));
}
