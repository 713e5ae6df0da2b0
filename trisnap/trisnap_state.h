// The TRISNAP module's globals: the one request record and pixel buffer that
// every capture of the run uses, and the screen offsets of the focus window.
#pragma once

#include <cstdint>

#include "digitize.h"

// The request record; filled by MAIN before each stage, read by the DIGITIZE
// module and by the picture display.
extern IMAGEREQ REQ;
// The 307,200-byte pixel buffer, column-major; null until MAIN allocates it.
extern std::uint8_t* PICTUREDATA;
// Added to every screen row and column by DISPLAYPICTDATA1.
extern std::uint16_t ROWCENTEROFFSET;
extern std::uint16_t COLCENTEROFFSET;
