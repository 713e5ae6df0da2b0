// Drawing a captured picture on the screen.
//
// Both operations walk the column-major pixel buffer column by column, each
// column from the top row down, with the picture's size taken from the
// window of REQ: LASTPIXEL - FIRSTPIXEL columns of LASTLINE - FIRSTLINE rows.
// Buffer column x becomes screen column x, row y screen row y. Nothing is
// checked: the caller keeps the window inside the screen and the buffer.
#pragma once

#include <cstdint>

// 320x200 with 256 colours and the 64-level gray ramp: sample v is drawn as
// colour v with PUTPIXEL256, shifted by COLCENTEROFFSET and ROWCENTEROFFSET.
void DISPLAYPICTDATA1(const std::uint8_t* PICTDATA);

// A 16-colour mode with the 16-level gray palette: sample v is drawn as
// colour v >> 2 through the graphics library, with no offsets.
void DISPLAYPICTDATA2(const std::uint8_t* PICTDATA);
