// PNG: copies of the saved pictures in PNG files, beside their PCX files.
//
// A copy is made the way the PCX writer makes its file: the picture is read
// back from the screen pixel by pixel and its colours from the display's
// colour registers, so a PNG file and the PCX file of the same screen hold
// the same pixels and the same colours. The file is a paletted PNG: 8 bits a
// pixel and all 256 colour registers for the 320x200 picture, 4 bits a pixel
// and the 16 colours of the graphics library's palette for the 640-wide
// ones, each colour component the 6-bit register value times 4, as in a PCX
// file.
#pragma once

#include <cstdint>

// Whether this build writes PNG files (the PNG library was found when it was
// built).
bool PNGWRITERPRESENT();

// Writes the WIDTH x HEIGHT picture on the screen to FILENAME. 0, or -7 when
// the file cannot be created or written (a note says why; what was written
// is removed).
std::int16_t WRITEPNGFILE(const char* FILENAME, std::uint16_t WIDTH, std::uint16_t HEIGHT);
