// The PCX module state: one file transfer at a time.
#include "pcx/pcx_module.h"

PCX_FILE PCXDATA;
std::uint16_t IMAGEWIDTH = 0;
std::uint16_t IMAGEHEIGHT = 0;
std::int16_t PCXWRITEFAILURE = 0;

std::FILE* PCXFILE = nullptr;
std::uint8_t SCANLINE[SCANLINESIZE];
std::uint8_t PIXELCOLORNUM[MAXLINEPIXELS];
EXTENDEDPALETTE COLOR256PALETTE;
std::int16_t IS256COLORFILE = 0;
std::int16_t UNCODEDLINES = 0;
std::uint8_t RGBLINE[RGBLINESIZE];
