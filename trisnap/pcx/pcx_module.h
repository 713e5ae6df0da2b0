// PCX module internals shared by its files (pcx_state.cpp defines the state,
// pcx_name.cpp, pcx_planar.cpp, pcx_kind.cpp, pcx_write.cpp, pcx_read.cpp,
// pcx_raw.cpp):
// the private part of the module state and the private operations. Nothing
// outside the PCX module includes this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "pcx/pcx.h"

// Capacity of the line buffers: a scan line of at most 320 bytes, decoded to
// at most 640 pixels.
inline constexpr std::uint16_t SCANLINESIZE = 320;
inline constexpr std::uint16_t MAXLINEPIXELS = 640;

// The file being read or written; null when none is open.
extern std::FILE* PCXFILE;
// One raw (uncoded) scan line.
extern std::uint8_t SCANLINE[SCANLINESIZE];
// One decoded scan line as one colour number per pixel.
extern std::uint8_t PIXELCOLORNUM[MAXLINEPIXELS];
// The 256-colour palette read from or written to a file.
extern EXTENDEDPALETTE COLOR256PALETTE;
// 1 when the file last read carried a 256-colour palette, else 0.
extern std::int16_t IS256COLORFILE;
// 1 when the scan lines of the file being read are stored as they are,
// without run-length coding, else 0.
extern std::int16_t UNCODEDLINES;
// One line of three byte planes of 320 pixels, the widest line read.
inline constexpr std::uint16_t RGBLINESIZE = 3 * SCANLINESIZE;
extern std::uint8_t RGBLINE[RGBLINESIZE];

// Room for a file name with ".pcx" appended, terminator included.
inline constexpr std::size_t PCXNAMESIZE = 80;

// The file-name rule: a name with a dot anywhere (a directory part counts) is
// used unchanged, a name without one gets ".pcx" appended in NAME. Returns
// the name to open (FILENAME itself or NAME), or null when a name without a
// dot is too long for NAME (more than 75 characters).
const char* MAKEPCXFILENAME(const char* FILENAME, char (&NAME)[PCXNAMESIZE]);

// Codes the first NUMOFPLANES x BYTESPERLINE bytes of SCANLINE (geometry
// from PCXDATA, at most SCANLINESIZE) to OUTFILE. 1 when the whole line was
// written, 0 as soon as a byte could not be written.
std::int16_t COMPRESSSCANLINE(std::FILE* OUTFILE);

// Decodes one scan line from INFILE into SCANLINE and PIXELCOLORNUM.
// 1 when a line was decoded, 0 at end of file.
std::int16_t EXPANDSCANLINE(std::FILE* INFILE);

// Turns a planar line into colour numbers: PLANES planes of PLANEBYTES bytes
// each. Sets PIXELS[0 .. 8 x PLANEBYTES - 1], which must already be 0.
// Bounds: PLANES x PLANEBYTES bytes of LINE, PLANEBYTES at most 80; planes
// from the ninth on are not read.
void PLANARTOCOLORNUMBERS(const std::uint8_t* LINE, std::uint16_t PLANES, std::uint16_t PLANEBYTES,
                          std::uint8_t* PIXELS);

// Builds a planar line of PLANES planes of PLANEBYTES bytes from the colour
// numbers of pixels 0 to COUNT - 1, clearing LINE first. Bytes that would
// fall outside LINE are dropped, planes from the ninth on stay 0.
void COLORNUMBERSTOPLANAR(const std::uint8_t* PIXELS, std::uint16_t COUNT, std::uint16_t PLANES,
                          std::uint16_t PLANEBYTES, std::uint8_t (&LINE)[SCANLINESIZE]);

// The layouts of picture the reader shows (pcx_kind.cpp).
enum class PCXKIND : std::uint8_t {
  UNSUPPORTED,
  COLORNUMBERS,   // one byte a pixel, 320 wide
  BITPLANES,      // planes of one bit a pixel
  PACKEDNIBBLES,  // one plane of 4 bits a pixel, the left pixel high
  RGBPLANES,      // red, green and blue planes of a byte a pixel, 320 wide
};

// The layout PCXDATA describes.
PCXKIND PICTUREKIND();

// Turns a line of packed 4-bit pixels (LINEBYTES bytes) into the colour
// numbers of pixels 0 to COUNT - 1; pixels past the line are 0.
void PACKEDTOCOLORNUMBERS(const std::uint8_t* LINE, std::uint16_t LINEBYTES, std::uint8_t* PIXELS,
                          std::uint16_t COUNT);

// Turns a line of red, green and blue planes of PLANEBYTES bytes each into
// the 6-bit gray levels (0 to 63) of pixels 0 to COUNT - 1; pixels past a
// plane are 0.
void RGBTOGRAYLEVELS(const std::uint8_t* LINE, std::uint16_t PLANEBYTES, std::uint8_t* PIXELS,
                     std::uint16_t COUNT);
