// The PCX reader and display: opens a PCX file, checks and lists its header,
// decodes its scan lines into colour numbers, draws them on the screen or
// loads them into an image buffer, and loads the file's palette into the
// display.
//
// Scan lines are decoded one at a time into the static SCANLINE (RGBLINE for
// the three planes of a 24-bit picture) and turned into colour numbers in
// the static PIXELCOLORNUM; decoding allocates nothing. The layouts shown are
// those of pcx_kind.cpp. A file of another layout, one whose header asks for
// more than the line buffers hold, or a 640-wide picture with a height other
// than 200, 350 or 480 lines is a kind of picture that is not shown, refused
// before anything is drawn; one whose runs would pass the end of its line
// buffer is a file with corrupt scan lines. Either way nothing is ever
// written past a buffer.
//
// Scan lines are run-length coded; a file that says it is not coded (ENCODE
// 0) and whose size is exactly its lines stored as they are (and, for a
// 320-wide picture, its 256-colour palette) is read without the code.
#include <array>
#include <cstdio>
#include <cstring>

#include "pcx/pcx_module.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

// Count bytes have both top bits set; their low 6 bits are the run.
constexpr unsigned COUNTFLAG = 0xC0;
constexpr unsigned COUNTMASK = 0x3F;

// The widest planar plane: 80 bytes give the 640 pixels of PIXELCOLORNUM.
constexpr std::uint16_t MAXPLANEBYTES = MAXLINEPIXELS / 8;

bool ONEBYTEPERPIXEL() { return PCXDATA.PCXHEADER.X2 == 319; }

std::uint32_t LINELENGTH() {
  return std::uint32_t{PCXDATA.INFO.NUMOFPLANES} * PCXDATA.INFO.BYTESPERLINE;
}

// The buffer a scan line of the header's layout is decoded into, and its
// size.
std::uint8_t* LINEBUFFER() { return PICTUREKIND() == PCXKIND::RGBPLANES ? RGBLINE : SCANLINE; }
std::uint32_t LINEBUFFERSIZE() {
  return PICTUREKIND() == PCXKIND::RGBPLANES ? RGBLINESIZE : SCANLINESIZE;
}

// True when a scan line of the header's geometry fits the line buffers.
bool LINEFITSBUFFERS() {
  switch (PICTUREKIND()) {
    case PCXKIND::UNSUPPORTED: return false;
    case PCXKIND::BITPLANES:
      return LINELENGTH() <= SCANLINESIZE && PCXDATA.INFO.BYTESPERLINE <= MAXPLANEBYTES;
    case PCXKIND::COLORNUMBERS:
    case PCXKIND::PACKEDNIBBLES:
    case PCXKIND::RGBPLANES: return LINELENGTH() <= LINEBUFFERSIZE();
  }
  return false;
}

// Lines of a 640-wide picture, from Y2; 0 when Y2 names no screen mode.
std::uint16_t PLANARHEIGHT() {
  switch (PCXDATA.PCXHEADER.Y2) {
    case 199: return 200;
    case 349: return 350;
    case 479: return 480;
    default: return 0;
  }
}

// The 16-colour graphics mode for a 640-wide picture of HEIGHT lines; -1
// when there is none.
int PLANARMODE(std::uint16_t HEIGHT) {
  switch (HEIGHT) {
    case 200: return 0;
    case 350: return 1;
    case 480: return 2;
    default: return -1;
  }
}

// Sets IMAGEWIDTH and IMAGEHEIGHT from the header: 320 x 200 for one byte a
// pixel, else 640 wide and as high as Y2 says. False for a 640-wide picture
// whose Y2 names no screen mode's height.
bool SETIMAGESIZE() {
  if (ONEBYTEPERPIXEL()) {
    IMAGEWIDTH = 320;
    IMAGEHEIGHT = 200;
    return true;
  }
  IMAGEWIDTH = 640;
  IMAGEHEIGHT = PLANARHEIGHT();
  return IMAGEHEIGHT != 0;
}

// True when the header describes a kind of picture this reader shows: a
// layout of pcx_kind.cpp, 320 x 200 or 640 wide with 200, 350 or 480 lines,
// in scan lines that fit the line buffers. Sets IMAGEWIDTH and IMAGEHEIGHT
// as SETIMAGESIZE does. Otherwise prints which kind the file holds and the
// kinds that are shown.
bool SUPPORTEDKIND() {
  if (SETIMAGESIZE() && LINEFITSBUFFERS()) return true;
  std::printf(
      "Error PCX picture kind not supported: %u bits per pixel, %u planes, %lux%lu"
      " (shown: 320x200 with 8 bits per pixel, 24 bits as gray, 4 bits packed or 1 bit"
      " in 1 to 4 planes; 640x200, 640x350 or 640x480 with 1 bit in planes or 4 bits"
      " packed)\n",
      unsigned{PCXDATA.PCXHEADER.BITPERPIX}, unsigned{PCXDATA.INFO.NUMOFPLANES},
      static_cast<unsigned long>(PCXDATA.PCXHEADER.X2) + 1,
      static_cast<unsigned long>(PCXDATA.PCXHEADER.Y2) + 1);
  return false;
}

// Whether the file being read, positioned right after its header, holds its
// scan lines as they are: it says so (ENCODE 0) and its size after the
// header is exactly IMAGEHEIGHT lines, or those and a marked 256-colour
// palette. Leaves the file where it was.
bool LINESAREUNCODED() {
  if (PCXDATA.PCXHEADER.ENCODE != 0) return false;
  const long START = std::ftell(PCXFILE);
  if (START < 0 || std::fseek(PCXFILE, 0, SEEK_END) != 0) return false;
  const long END = std::ftell(PCXFILE);
  const long LINES = static_cast<long>(LINELENGTH()) * IMAGEHEIGHT;
  bool UNCODED = END - START == LINES;
  if (!UNCODED && END - START == LINES + static_cast<long>(sizeof(EXTENDEDPALETTE)) &&
      std::fseek(PCXFILE, START + LINES, SEEK_SET) == 0) {
    UNCODED = std::getc(PCXFILE) == PALETTEMARKER;
  }
  return std::fseek(PCXFILE, START, SEEK_SET) == 0 && UNCODED;
}

// A picture shown in another layout than the writer's is held in an image
// buffer as the writer's kind of its size: 320 x 200 a byte a pixel, 640
// wide in four bit planes. The header then describes the buffer, so that it
// can be written back.
void DESCRIBEASWRITERKIND() {
  const PCXKIND KIND = PICTUREKIND();
  if (KIND == PCXKIND::COLORNUMBERS || (KIND == PCXKIND::BITPLANES && IMAGEWIDTH == 640)) return;
  const bool WIDE = IMAGEWIDTH == 640;
  PCXDATA.PCXHEADER.BITPERPIX = WIDE ? 1 : 8;
  PCXDATA.INFO.NUMOFPLANES = WIDE ? 4 : 1;
  PCXDATA.INFO.BYTESPERLINE = WIDE ? 80 : 320;
  PCXDATA.PCXHEADER.ENCODE = PCXRUNLENGTH;
}

void CLOSEPCXFILE() {
  if (PCXFILE != nullptr) std::fclose(PCXFILE);
  PCXFILE = nullptr;
}

// Shifts COUNT colour records from file values to 6-bit DAC values, in place.
void TODACVALUES(COLORREGISTER* PALETTE, std::uint16_t COUNT) {
  for (std::uint16_t I = 0; I < COUNT; ++I) {
    PALETTE[I].RED = static_cast<std::uint8_t>(PALETTE[I].RED >> 2);
    PALETTE[I].GREEN = static_cast<std::uint8_t>(PALETTE[I].GREEN >> 2);
    PALETTE[I].BLUE = static_cast<std::uint8_t>(PALETTE[I].BLUE >> 2);
  }
}

// Reads the 769 bytes after the image data; the file has a 256-colour
// palette when all were read and the marker is 12. A 24-bit picture is shown
// on the 64-gray palette whatever follows its lines.
void READCOLOR256PALETTE() {
  IS256COLORFILE = 0;
  if (std::fread(&COLOR256PALETTE, sizeof COLOR256PALETTE, 1, PCXFILE) == 1 &&
      COLOR256PALETTE.EXTENDEDPALETTE == PALETTEMARKER) {
    IS256COLORFILE = 1;
  }
  if (PICTUREKIND() == PCXKIND::RGBPLANES) {
    COLOR256PALETTE.EXTENDEDPALETTE = PALETTEMARKER;
    for (int I = 0; I < 256; ++I) {
      COLOR256PALETTE.PALETTE[I].RED = static_cast<std::uint8_t>(GRAY64COLORPALETTE[I].RED << 2);
      COLOR256PALETTE.PALETTE[I].GREEN =
          static_cast<std::uint8_t>(GRAY64COLORPALETTE[I].GREEN << 2);
      COLOR256PALETTE.PALETTE[I].BLUE = static_cast<std::uint8_t>(GRAY64COLORPALETTE[I].BLUE << 2);
    }
    IS256COLORFILE = 1;
  }
}

// Waits for the listing's reader: prints first, since the wait blocks.
int WAITFORKEY() {
  std::fflush(stdout);
  return console::read_key();
}

void LISTHEADER(const char* NAME) {
  const PCXFILEHEADER& HEADER = PCXDATA.PCXHEADER;
  const PCXINFO& INFO = PCXDATA.INFO;

  console::clear_screen();
  std::printf("PCX Image Information for file: %s\n\n", NAME);
  std::printf("\tVersion: %d\n", HEADER.VERSION);
  std::printf("\tCompression: %s\n", HEADER.ENCODE != 0 ? "RLL" : "None");
  std::printf("\tBits Per Pixel: %d\n", HEADER.BITPERPIX);
  std::printf("\tX1: %d\n", HEADER.X1);
  std::printf("\tY1: %d\n", HEADER.Y1);
  std::printf("\tX2: %d\n", HEADER.X2);
  std::printf("\tY2: %d\n", HEADER.Y2);
  std::printf("\tHoriz Resolution: %d\n", HEADER.HRES);
  std::printf("\tVert  Resolution: %d\n", HEADER.VRES);
  std::printf("\tVMode: %d\n", INFO.VMODE);
  std::printf("\tNumber of Planes: %d\n", INFO.NUMOFPLANES);
  std::printf("\tBytes Per Scan Line One Plane: %d\n", INFO.BYTESPERLINE);
  std::printf("\nHit any key to proceed\n");
  WAITFORKEY();

  console::clear_screen();
  std::printf("Color Register Values for PCX file: %s\n\n", NAME);
  for (int I = 0; I < 16; ++I) {
    const COLORREGISTER& ENTRY = PCXDATA.PALETTE[I];
    std::printf("Palette Index: %2d  R = %2x G = %2x B = %2x\n", I, unsigned{ENTRY.RED},
                unsigned{ENTRY.GREEN}, unsigned{ENTRY.BLUE});
  }
  std::printf("\nHit <Enter> to proceed - ^C to abort\n");
  std::fflush(stdout);
  console::read_char();
}

// Draws the decoded line in PIXELCOLORNUM as row Y of the current mode.
void DRAWDECODEDLINE(std::uint16_t Y) {
  if (IMAGEWIDTH == 320) {
    for (std::uint16_t X = 0; X < IMAGEWIDTH; ++X) PUTPIXEL256(X, Y, PIXELCOLORNUM[X]);
  } else {
    for (std::uint16_t X = 0; X < IMAGEWIDTH; ++X) putpixel(X, Y, PIXELCOLORNUM[X]);
  }
}

}  // namespace

std::int16_t READPCXFILEHDR(const char* FILENAME, std::int16_t VERBOSE) {
  IS256COLORFILE = 0;
  UNCODEDLINES = 0;
  CLOSEPCXFILE();

  char EXTENDEDNAME[PCXNAMESIZE];
  const char* NAME = MAKEPCXFILENAME(FILENAME, EXTENDEDNAME);
  if (NAME == nullptr) {
    std::printf("PCX file name too long: %s\n", FILENAME);
    return PCX_NOTFOUND;
  }
  PCXFILE = files::open(NAME, "rb");
  if (PCXFILE == nullptr) {
    std::printf("PCX file: %s not found\n", NAME);
    return PCX_NOTFOUND;
  }
  if (std::fread(&PCXDATA, sizeof PCXDATA, 1, PCXFILE) != 1) {
    std::printf("Error reading PCX file header\n");
    CLOSEPCXFILE();
    return PCX_HEADERREAD;
  }
  if (PCXDATA.PCXHEADER.HEADER != PCXMARKER) {
    std::printf("Error not a PCX file\n");
    CLOSEPCXFILE();
    return PCX_NOTPCX;
  }
  if (VERBOSE != 0) LISTHEADER(NAME);
  return PCX_OK;
}

std::int16_t EXPANDSCANLINE(std::FILE* INFILE) {
  if (!LINEFITSBUFFERS()) return 0;

  std::uint8_t* LINE = LINEBUFFER();
  const std::uint32_t SIZE = LINEBUFFERSIZE();
  const std::uint32_t LENGTH = LINELENGTH();
  if (UNCODEDLINES == 1) {
    if (LENGTH > 0 && std::fread(LINE, LENGTH, 1, INFILE) != 1) return 0;
  } else {
    std::uint32_t FILLED = 0;
    while (FILLED < LENGTH) {
      int DATA = std::getc(INFILE);
      if (DATA == EOF) return 0;
      std::uint32_t COUNT = 1;
      if ((static_cast<unsigned>(DATA) & COUNTFLAG) == COUNTFLAG) {
        COUNT = static_cast<unsigned>(DATA) & COUNTMASK;
        DATA = std::getc(INFILE);
        if (DATA == EOF) return 0;
      }
      // The surplus of a run past the line is dropped, but a run that would
      // pass the end of the line buffer marks the line as corrupt.
      if (FILLED + COUNT > SIZE) return 0;
      std::memset(LINE + FILLED, DATA, COUNT);
      FILLED += COUNT;
    }
  }
  // A line shorter than the buffer leaves the rest of it 0, so that neither
  // a dropped surplus nor an earlier line shows as pixels.
  if (LENGTH < SIZE) std::memset(LINE + LENGTH, 0, SIZE - LENGTH);

  const std::uint16_t WIDTH = IMAGEWIDTH < MAXLINEPIXELS ? IMAGEWIDTH : MAXLINEPIXELS;
  switch (PICTUREKIND()) {
    case PCXKIND::COLORNUMBERS:
      std::memcpy(PIXELCOLORNUM, SCANLINE, WIDTH < SCANLINESIZE ? WIDTH : SCANLINESIZE);
      break;
    case PCXKIND::PACKEDNIBBLES:
      PACKEDTOCOLORNUMBERS(SCANLINE, PCXDATA.INFO.BYTESPERLINE, PIXELCOLORNUM, WIDTH);
      break;
    case PCXKIND::RGBPLANES:
      RGBTOGRAYLEVELS(RGBLINE, PCXDATA.INFO.BYTESPERLINE, PIXELCOLORNUM, WIDTH);
      break;
    case PCXKIND::BITPLANES:
    case PCXKIND::UNSUPPORTED: {
      const std::uint16_t DECODED = static_cast<std::uint16_t>(8 * PCXDATA.INFO.BYTESPERLINE);
      std::memset(PIXELCOLORNUM, 0, WIDTH > DECODED ? WIDTH : DECODED);
      PLANARTOCOLORNUMBERS(SCANLINE, PCXDATA.INFO.NUMOFPLANES, PCXDATA.INFO.BYTESPERLINE,
                           PIXELCOLORNUM);
      break;
    }
  }
  return 1;
}

std::int16_t INSTALLPCXFILEPALETTE() {
  if (PCXDATA.PCXHEADER.VERSION == PCXNOPALETTEVERSION) return 0;

  if (IS256COLORFILE == 1) {
    TODACVALUES(COLOR256PALETTE.PALETTE, 256);
    bios::set_color_block(0, 256, reinterpret_cast<const std::uint8_t*>(COLOR256PALETTE.PALETTE));
    return 1;
  }

  PALETTETYPE IDENTITY{};
  IDENTITY.SIZE = 16;
  for (std::int8_t I = 0; I < 16; ++I) IDENTITY.COLORS[I] = I;
  TODACVALUES(PCXDATA.PALETTE, 16);
  bios::set_color_block(0, 16, reinterpret_cast<const std::uint8_t*>(PCXDATA.PALETTE));
  setallpalette(&IDENTITY);
  return 1;
}

std::int16_t READPCXFILETOBUF(const char* FILENAME, std::uint8_t** BUFFERPTR) {
  const std::int16_t RESULT = READPCXFILEHDR(FILENAME, 0);
  if (RESULT != PCX_OK) return RESULT;

  if (PCXDATA.PCXHEADER.X1 != 0 || PCXDATA.PCXHEADER.Y1 != 0) {
    std::printf("Error PCC file not PCX file\n");
    CLOSEPCXFILE();
    return PCX_ORIGIN;
  }

  if (!SUPPORTEDKIND()) {
    CLOSEPCXFILE();
    return PCX_CORRUPT;
  }
  UNCODEDLINES = LINESAREUNCODED() ? 1 : 0;

  auto* BUFFER =
      static_cast<std::uint8_t*>(console::alloc_zeroed(std::uint32_t{IMAGEWIDTH} * IMAGEHEIGHT, 1));
  if (BUFFER == nullptr) {
    std::printf("Error Not enough memory for PCX buffer\n");
    CLOSEPCXFILE();
    return NOTENOUGHMEMORY;
  }

  for (std::uint16_t Y = 0; Y < IMAGEHEIGHT; ++Y) {
    if (EXPANDSCANLINE(PCXFILE) != 1) {
      std::printf("Error Scanline corrupt in PCX file\n");
      CLOSEPCXFILE();
      console::release(BUFFER);
      return PCX_CORRUPT;
    }
    std::memcpy(BUFFER + std::uint32_t{Y} * IMAGEWIDTH, PIXELCOLORNUM, IMAGEWIDTH);
  }

  READCOLOR256PALETTE();
  CLOSEPCXFILE();
  DESCRIBEASWRITERKIND();
  *BUFFERPTR = BUFFER;
  return PCX_OK;
}

void DISPLAYIMAGEINBUF(std::uint8_t* IMAGE, std::uint16_t SETMODE, std::uint16_t PAUSE) {
  if (SETMODE != 0) INITGRAPHICS();

  if (IMAGEWIDTH == 320) {
    if (SETMODE != 0) {
      SET256COLORMODE();
      INSTALLPCXFILEPALETTE();
    }
    for (std::uint16_t Y = 0; Y < IMAGEHEIGHT; ++Y) {
      const std::uint8_t* ROW = IMAGE + std::uint32_t{Y} * IMAGEWIDTH;
      for (std::uint16_t X = 0; X < IMAGEWIDTH; ++X) PUTPIXEL256(X, Y, ROW[X]);
    }
  } else {
    if (SETMODE != 0) {
      const int MODE = PLANARMODE(IMAGEHEIGHT);
      if (MODE >= 0) setgraphmode(MODE);
      INSTALLPCXFILEPALETTE();
    }
    for (std::uint16_t Y = 0; Y < IMAGEHEIGHT; ++Y) {
      const std::uint8_t* ROW = IMAGE + std::uint32_t{Y} * IMAGEWIDTH;
      for (std::uint16_t X = 0; X < IMAGEWIDTH; ++X) putpixel(X, Y, ROW[X]);
    }
  }

  if (PAUSE != 0) WAITFORKEY();
}

void DISPLAYPCXFILE(const char* FILENAME, std::int16_t VERBOSE) {
  const std::int16_t RESULT = READPCXFILEHDR(FILENAME, VERBOSE);
  if (RESULT != PCX_OK) console::exit_program(RESULT);

  if (PCXDATA.PCXHEADER.X1 != 0 || PCXDATA.PCXHEADER.Y1 != 0) {
    std::printf("Error PCC file not PCX file\n");
    console::exit_program(PCX_ORIGIN);
  }

  if (!SUPPORTEDKIND()) console::exit_program(PCX_CORRUPT);
  UNCODEDLINES = LINESAREUNCODED() ? 1 : 0;

  INITGRAPHICS();
  if (IMAGEWIDTH == 320) {
    SET256COLORMODE();
  } else {
    setgraphmode(PLANARMODE(IMAGEHEIGHT));
  }

  for (std::uint16_t Y = 0; Y < IMAGEHEIGHT; ++Y) {
    if (EXPANDSCANLINE(PCXFILE) != 1) {
      std::printf("Scanline corrupt in PCX file\n");
      console::exit_program(PCX_CORRUPT);
    }
    DRAWDECODEDLINE(Y);
  }

  READCOLOR256PALETTE();
  INSTALLPCXFILEPALETTE();
  CLOSEPCXFILE();
}
