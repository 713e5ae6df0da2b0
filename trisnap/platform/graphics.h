// The graphics library as the capture program sees it: the EGA/VGA driver
// held in memory, initialisation with adapter detection, result codes and
// their texts, the 16-colour modes 0 (640x200), 1 (640x350) and 2 (640x480),
// the 16-entry palette and single pixels.
//
// Every operation works on the VGA adapter of the bound machine
// (machine_binding.h). A machine configured without a VGA adapter makes
// detection find none, so that `initgraph` fails with GRAPHICS_NO_ADAPTER.
#pragma once

#include <cstdint>

#include "platform/interfaces/graphics_records.h"

// Makes a driver held in memory available to initgraph. Returns the driver
// number (non-negative) or a negative result code.
int registerbgidriver(const graphics_driver& driver);

// Opens the library. A driver number of 0 asks for detection, which fills in
// the detected driver and its highest mode. Puts the adapter into the chosen
// graphics mode. The outcome is read with graphresult().
void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver);

// The result code of the last operation; reading it resets it to GRAPHICS_OK.
int graphresult();

// A text for a result code, without a final full stop.
const char* grapherrormsg(int errorcode);

// Closes the library and returns the screen to the text mode it had before
// initgraph. Harmless when the library is not open.
void closegraph();

// Returns the screen to the text mode it had before initgraph; the library
// stays open so that setgraphmode can be called again.
void restorecrtmode();

// Puts graphics mode 0, 1 or 2 on the screen, cleared, with the default
// 16-entry palette.
void setgraphmode(int mode);

// The current 16-entry palette.
void getpalette(PALETTETYPE* palette);

// Sets all 16 palette entries: colour number i shows colour register
// COLORS[i]. Entries with a negative COLORS value are left as they are.
void setallpalette(const PALETTETYPE* palette);

// The colour number (0 to 15) of pixel (x, y) of the 16-colour mode on the
// screen; 0 outside the screen.
unsigned getpixel(int x, int y);

// Draws pixel (x, y) in colour number color (low 4 bits); points outside the
// screen are ignored.
void putpixel(int x, int y, int color);
