// PCX: the PCX image files of trisnap.
//
// A file is a 128-byte header (the memory image of PCX_FILE), the image data
// as one run-length coded scan line after the other, top line first, and, for
// 320-pixel-wide pictures only, a 769-byte 256-colour palette
// (EXTENDEDPALETTE). All 16-bit fields are little-endian.
//
// Two picture layouts exist, chosen by the header's X2 alone:
//   X2 = 319  one byte per pixel, the colour number 0 to 255 (NUMOFPLANES 1,
//             BYTESPERLINE 320, BITPERPIX 8);
//   others    640 pixels in NUMOFPLANES bit planes of BYTESPERLINE bytes each
//             (4 x 80), plane k holding bit k of each pixel's colour number,
//             bit 7 of a byte being its leftmost pixel.
// A scan line is NUMOFPLANES x BYTESPERLINE bytes, coded as one unit: a byte
// 0xC0 to 0xFF is a count byte (low 6 bits) for the data byte after it, any
// other byte stands for itself. Runs never continue into the next line.
//
// Colour components in a file are the display's 6-bit DAC values times 4.
//
// The module holds one file transfer at a time in the module state below;
// the state shared only by the module's own files is in pcx_module.h.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "colorregister.h"
#include "status.h"

static_assert(std::endian::native == std::endian::little,
              "PCX headers are transferred as the memory image of PCX_FILE");

// The first 16 bytes of the header: marker, format and picture edges.
struct PCXFILEHEADER {
  std::uint8_t HEADER;     // file marker, always 10
  std::uint8_t VERSION;    // 5 as written; 3 means the file carries no palette
  std::uint8_t ENCODE;     // 1 = run-length coded (data is always decoded so)
  std::uint8_t BITPERPIX;  // bits per pixel in one plane: 8 or 1
  std::uint16_t X1;        // left edge, 0
  std::uint16_t Y1;        // top edge, 0
  std::uint16_t X2;        // right edge, width - 1
  std::uint16_t Y2;        // bottom edge, height - 1
  std::uint16_t HRES;      // width in pixels
  std::uint16_t VRES;      // height in pixels
};
static_assert(sizeof(PCXFILEHEADER) == 16, "PCXFILEHEADER is 16 bytes");

// The last 64 bytes of the header: video mode and scan-line geometry.
struct PCXINFO {
  std::uint8_t VMODE;          // video mode, 0
  std::uint8_t NUMOFPLANES;    // colour planes in a scan line: 1 or 4
  std::uint16_t BYTESPERLINE;  // bytes of one plane in a scan line: 320 or 80
  std::uint8_t UNUSED[60];     // filler, all 0
};
static_assert(sizeof(PCXINFO) == 64, "PCXINFO is 64 bytes");

// The whole 128-byte header, written and read in one transfer.
struct PCX_FILE {
  PCXFILEHEADER PCXHEADER;
  COLORREGISTER PALETTE[16];  // the 16 colours of the display, times 4
  PCXINFO INFO;
};
static_assert(sizeof(PCX_FILE) == 128, "PCX_FILE is the 128-byte header");
static_assert(offsetof(PCX_FILE, PALETTE) == 16 && offsetof(PCX_FILE, INFO) == 64,
              "PCX_FILE parts sit at offsets 0, 16 and 64");
static_assert(offsetof(PCXINFO, BYTESPERLINE) == 2, "BYTESPERLINE sits at offset 66");

// The 256-colour palette after the image data of a 320-wide file.
struct EXTENDEDPALETTE {
  std::uint8_t EXTENDEDPALETTE;  // marker, 12
  COLORREGISTER PALETTE[256];    // colour registers 0 to 255, times 4
};
static_assert(sizeof(EXTENDEDPALETTE) == 769, "EXTENDEDPALETTE is 769 bytes");

// Values the module writes and recognises.
inline constexpr std::uint8_t PCXMARKER = 10;
inline constexpr std::uint8_t PCXVERSION = 5;
inline constexpr std::uint8_t PCXNOPALETTEVERSION = 3;
inline constexpr std::uint8_t PCXRUNLENGTH = 1;
inline constexpr std::uint8_t PALETTEMARKER = 12;

// Module state visible to other modules: the header of the file last opened
// for reading or writing, and the geometry of its picture.
extern PCX_FILE PCXDATA;
extern std::uint16_t IMAGEWIDTH;   // pixels per line: 320 or 640
extern std::uint16_t IMAGEHEIGHT;  // lines: 200, 350 or 480
// The code of the first failure the screen writer reported and carried on
// after (-12, a 256-colour palette not written); 0 while there has been
// none. A program ends its run with it.
extern std::int16_t PCXWRITEFAILURE;

// Writer.

// Creates FILENAME (".pcx" appended when it has no dot), fills PCXDATA from
// the geometry and the display's current 16 colours, writes the header.
// 0 with the file open after the header; -7 cannot create, -6 header not
// written (file closed). Each failure first returns to text mode and prints
// one line.
std::int16_t WRITEPCXHDR(const char* FILENAME, std::uint16_t BITSPERPIXEL, std::uint16_t MAXX,
                         std::uint16_t MAXY, std::uint16_t PLANES, std::uint16_t BYTESPERLINE);

// Saves the picture on the screen (read back pixel by pixel) with the
// display's colour registers. Ends the program with the failure code as
// exit status when the header or a scan line cannot be written; a palette
// that cannot be written is reported, kept in PCXWRITEFAILURE, and the
// program goes on (in text mode).
void WRITEPCXFILE(const char* FILENAME, std::uint16_t BITSPERPIXEL, std::uint16_t MAXX,
                  std::uint16_t MAXY, std::uint16_t PLANES, std::uint16_t BYTESPERLINE);

// Saves an image buffer (one colour number per byte, rows top to bottom)
// with the display's colour registers. The file gets the geometry PCXDATA
// describes; the buffer is read only within IMAGEWIDTH x IMAGEHEIGHT, and
// pixels of the file beyond that are colour 0.
// 0 or -12: the buffer has been released. -7, -6, -8: it is still the
// caller's.
std::int16_t WRITEPCXFILEFROMBUF(const char* FILENAME, std::uint8_t* IMAGEMEMORY);

// Reader and display.

// Opens FILENAME (".pcx" appended when it has no dot) and reads its header
// into PCXDATA; VERBOSE non-zero lists it. 0 with the file open after the
// header; -2, -3 or -4.
std::int16_t READPCXFILEHDR(const char* FILENAME, std::int16_t VERBOSE);

// Loads the palette of the file last read into the display: 1, or 0 for a
// version-3 file (nothing loaded).
std::int16_t INSTALLPCXFILEPALETTE();

// Reads a whole file into a new image buffer, stored through BUFFERPTR on 0;
// the caller then owns it. -2, -3, -4, -9, -11 or -5: nothing stored.
std::int16_t READPCXFILETOBUF(const char* FILENAME, std::uint8_t** BUFFERPTR);

// Draws an image buffer described by PCXDATA; SETMODE non-zero sets up the
// screen and palette first, PAUSE non-zero waits for a key afterwards.
void DISPLAYIMAGEINBUF(std::uint8_t* IMAGE, std::uint16_t SETMODE, std::uint16_t PAUSE);

// Draws a PCX file straight onto the screen; ends the program on failure.
void DISPLAYPCXFILE(const char* FILENAME, std::int16_t VERBOSE);

// Raw image files: headerless rasters, one byte per pixel.

std::int16_t READRAWIMAGEFILETOBUF(const char* FILENAME, std::uint16_t RAWWIDTH,
                                   std::uint16_t RAWHEIGHT, std::uint8_t** BUFFERPTR);
std::int16_t WRITERAWIMAGEFILEFROMBUF(const char* FILENAME, std::uint16_t RAWWIDTH,
                                      std::uint16_t RAWHEIGHT, std::uint16_t TRANSPOSE,
                                      std::uint8_t* IMAGEBUFFER);
