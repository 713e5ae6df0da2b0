// The VGA module: starts the graphics library, enters the 256-colour mode,
// reads and writes single colour registers and loads the 16- and 64-level
// gray palettes.
#pragma once

#include <cstdint>

#include "colorregister.h"

// Colour registers 0 to 15 of the 16-level gray palette.
extern const COLORREGISTER GRAY16COLORPALETTE[16];
// Room for all 256 colour registers; 0 to 63 hold the 64-level gray ramp,
// the rest are 0 and never loaded.
extern const COLORREGISTER GRAY64COLORPALETTE[256];

// Opens the graphics library and returns with the screen in text mode; on
// failure prints "Initgraph error: %s.\n" and ends the program with
// NOGRAPHICS.
void INITGRAPHICS();

// The current video mode number.
std::uint16_t GETVIDEOMODE();

// Graphics mode 0, then video mode 13h: 320x200 with 256 colours.
void SET256COLORMODE();

void SETACOLORREG(std::uint16_t REGNUM, std::uint16_t RED, std::uint16_t GREEN, std::uint16_t BLUE);
void GETACOLORREG(std::uint16_t REGNUM, std::uint16_t* RED, std::uint16_t* GREEN,
                  std::uint16_t* BLUE);

// Colour registers 0 to 15 get the 16-level gray palette and colour number i
// shows register i. Call after a 16-colour mode is set.
void LOADGRAY16PALETTE();

// Colour registers 0 to 63 get the 64-level gray ramp. Call after
// SET256COLORMODE.
void LOADGRAY64PALETTE();
