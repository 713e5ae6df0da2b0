// The PCX writer: the screen or an image buffer to a PCX file.
//
// WRITEPCXHDR creates the file and writes the header; each scan line is then
// built in SCANLINE (no allocation per line) and coded straight into the
// buffered output stream by COMPRESSSCANLINE; a 320-wide picture ends with
// the 256-colour palette. The colours written are always those loaded in the
// display at the time of writing. Every failure returns the screen to text
// mode before its message, since the writer runs while a picture is shown.
#include <array>
#include <cstdio>
#include <cstring>

#include "pcx/pcx_module.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "vgagraph.h"

namespace {

// The longest run one count byte can carry.
constexpr std::uint16_t MAXRUN = 63;
// Count bytes are 0xC0 plus the run; data bytes from 0xC0 up need one too.
constexpr std::uint8_t COUNTFLAG = 0xC0;

// Bytes of SCANLINE that form one scan line of the current picture. A header
// that asks for more than the line buffer holds is cut to the buffer.
std::uint16_t SCANLINELENGTH() {
  const std::uint32_t LENGTH = std::uint32_t{PCXDATA.INFO.NUMOFPLANES} * PCXDATA.INFO.BYTESPERLINE;
  return LENGTH < SCANLINESIZE ? static_cast<std::uint16_t>(LENGTH) : SCANLINESIZE;
}

bool ONEBYTEPERPIXEL() { return PCXDATA.PCXHEADER.X2 == 319; }

// Builds the planar line of the current picture in SCANLINE from the colour
// numbers of pixels 0 to COUNT - 1.
void PACKPLANARLINE(const std::uint8_t* PIXELS, std::uint16_t COUNT) {
  COLORNUMBERSTOPLANAR(PIXELS, COUNT, PCXDATA.INFO.NUMOFPLANES, PCXDATA.INFO.BYTESPERLINE,
                       SCANLINE);
}

// Copies COUNT colour registers, each component times 4, from a table of
// 6-bit red, green, blue bytes into PCX colour records.
void SCALEPALETTE(COLORREGISTER* TARGET, const std::uint8_t* DAC, std::uint16_t COUNT) {
  for (std::uint16_t I = 0; I < COUNT; ++I) {
    TARGET[I].RED = static_cast<std::uint8_t>(DAC[3 * I] << 2);
    TARGET[I].GREEN = static_cast<std::uint8_t>(DAC[3 * I + 1] << 2);
    TARGET[I].BLUE = static_cast<std::uint8_t>(DAC[3 * I + 2] << 2);
  }
}

void CLOSEPCXFILE() {
  std::fclose(PCXFILE);
  PCXFILE = nullptr;
}

// Returns to text mode and prints MESSAGE: the writer's way of reporting a
// failure while a picture is on the screen.
void REPORT(const char* MESSAGE) {
  restorecrtmode();
  std::fputs(MESSAGE, stdout);
}

// The stream keeps the last bytes written in its buffer; whether they reach
// the file is known only once it is flushed. True when everything written so
// far is in the file.
bool PCXFILEFLUSHED() { return std::fflush(PCXFILE) == 0; }

// A scan line could not be written: the message, and the file is closed.
void SCANLINEFAILED() {
  REPORT("Error writing a compressed scan line\n");
  CLOSEPCXFILE();
}

// How the 256-colour palette is read from the display: one BIOS call a
// register (the screen writer) or one block call (the buffer writer).
enum PALETTEREAD { EACHREGISTER, ONEBLOCK };

// Ends the file of a 320-wide picture with the 256-colour palette: the
// marker, then colour registers 0 to 255 times 4, written as one 769-byte
// block. 1 when it is in the file or the picture has no such palette; on 0
// the message is printed and the file still open.
std::int16_t WRITEPALETTETAIL(PALETTEREAD HOW) {
  if (IMAGEWIDTH != 320) return 1;
  COLOR256PALETTE.EXTENDEDPALETTE = PALETTEMARKER;
  if (HOW == EACHREGISTER) {
    for (std::uint16_t I = 0; I < 256; ++I) {
      std::uint8_t DAC[3];
      bios::read_color_register(I, &DAC[0], &DAC[1], &DAC[2]);
      SCALEPALETTE(&COLOR256PALETTE.PALETTE[I], DAC, 1);
    }
  } else {
    // The block read fills the records in place: they are red, green, blue
    // byte triples already, and are then scaled where they lie.
    std::uint8_t* TABLE = reinterpret_cast<std::uint8_t*>(COLOR256PALETTE.PALETTE);
    bios::read_color_block(0, 256, TABLE);
    SCALEPALETTE(COLOR256PALETTE.PALETTE, TABLE, 256);
  }
  if (std::fwrite(&COLOR256PALETTE, sizeof COLOR256PALETTE, 1, PCXFILE) == 1 && PCXFILEFLUSHED())
    return 1;
  REPORT("Error writing extended palette structure\n");
  return 0;
}

}  // namespace

std::int16_t COMPRESSSCANLINE(std::FILE* OUTFILE) {
  // At most two bytes for each byte of the line; the line goes out in one
  // write.
  std::uint8_t CODED[2 * SCANLINESIZE];
  std::size_t SIZE = 0;
  const std::uint16_t LENGTH = SCANLINELENGTH();
  std::uint16_t POSITION = 0;
  while (POSITION < LENGTH) {
    const std::uint8_t DATA = SCANLINE[POSITION++];
    std::uint16_t RUN = 1;
    while (POSITION < LENGTH && SCANLINE[POSITION] == DATA && RUN < MAXRUN) {
      ++RUN;
      ++POSITION;
    }
    if (RUN > 1 || DATA >= COUNTFLAG) CODED[SIZE++] = static_cast<std::uint8_t>(COUNTFLAG + RUN);
    CODED[SIZE++] = DATA;
  }
  return std::fwrite(CODED, 1, SIZE, OUTFILE) == SIZE ? 1 : 0;
}

std::int16_t WRITEPCXHDR(const char* FILENAME, std::uint16_t BITSPERPIXEL, std::uint16_t MAXX,
                         std::uint16_t MAXY, std::uint16_t PLANES, std::uint16_t BYTESPERLINE) {
  char EXTENDEDNAME[PCXNAMESIZE];
  const char* NAME = MAKEPCXFILENAME(FILENAME, EXTENDEDNAME);
  PCXFILE = NAME != nullptr ? files::open(NAME, "w+b") : nullptr;
  if (PCXFILE == nullptr) {
    REPORT("Could not open output PCX file\n");
    return PCX_CREATE;
  }

  PCXFILEHEADER& HEADER = PCXDATA.PCXHEADER;
  HEADER.HEADER = PCXMARKER;
  HEADER.VERSION = PCXVERSION;
  HEADER.ENCODE = PCXRUNLENGTH;
  HEADER.BITPERPIX = static_cast<std::uint8_t>(BITSPERPIXEL);
  HEADER.X1 = 0;
  HEADER.Y1 = 0;
  HEADER.X2 = static_cast<std::uint16_t>(MAXX - 1);
  HEADER.Y2 = static_cast<std::uint16_t>(MAXY - 1);
  HEADER.HRES = MAXX;
  HEADER.VRES = MAXY;
  PCXDATA.INFO.VMODE = 0;
  PCXDATA.INFO.NUMOFPLANES = static_cast<std::uint8_t>(PLANES);
  PCXDATA.INFO.BYTESPERLINE = BYTESPERLINE;
  IMAGEWIDTH = MAXX;
  IMAGEHEIGHT = MAXY;

  // Header entry i: the colour register that the library's entry i selects.
  PALETTETYPE DISPLAYPALETTE{};
  getpalette(&DISPLAYPALETTE);
  for (std::uint16_t I = 0; I < DISPLAYPALETTE.SIZE && I < 16; ++I) {
    std::uint8_t DAC[3];
    bios::read_color_register(static_cast<std::uint8_t>(DISPLAYPALETTE.COLORS[I]), &DAC[0], &DAC[1],
                              &DAC[2]);
    SCALEPALETTE(&PCXDATA.PALETTE[I], DAC, 1);
  }
  std::memset(PCXDATA.INFO.UNUSED, 0, sizeof PCXDATA.INFO.UNUSED);

  // The header is flushed at once, so that a file that cannot take it
  // fails here and not at a later scan line.
  if (std::fwrite(&PCXDATA, sizeof PCXDATA, 1, PCXFILE) != 1 || !PCXFILEFLUSHED()) {
    REPORT("Error writing PCX file header\n");
    CLOSEPCXFILE();
    return PCX_HEADERWRITE;
  }
  return PCX_OK;
}

void WRITEPCXFILE(const char* FILENAME, std::uint16_t BITSPERPIXEL, std::uint16_t MAXX,
                  std::uint16_t MAXY, std::uint16_t PLANES, std::uint16_t BYTESPERLINE) {
  const std::int16_t RESULT = WRITEPCXHDR(FILENAME, BITSPERPIXEL, MAXX, MAXY, PLANES, BYTESPERLINE);
  if (RESULT != PCX_OK) console::exit_program(RESULT);

  for (std::uint16_t Y = 0; Y < IMAGEHEIGHT; ++Y) {
    if (ONEBYTEPERPIXEL()) {
      for (std::uint16_t X = 0; X < IMAGEWIDTH && X < SCANLINESIZE; ++X) {
        SCANLINE[X] = static_cast<std::uint8_t>(GETPIXEL256(X, Y));
      }
    } else {
      // A 16-colour screen's colour numbers fit a byte; pixels from
      // 8 x SCANLINESIZE on would fall outside the line buffer in every plane.
      std::uint8_t PIXELS[8 * SCANLINESIZE];
      const std::uint16_t COUNT = IMAGEWIDTH < 8 * SCANLINESIZE ? IMAGEWIDTH : 8 * SCANLINESIZE;
      for (std::uint16_t X = 0; X < COUNT; ++X)
        PIXELS[X] = static_cast<std::uint8_t>(getpixel(X, Y));
      PACKPLANARLINE(PIXELS, COUNT);
    }
    if (COMPRESSSCANLINE(PCXFILE) != 1) {
      SCANLINEFAILED();
      console::exit_program(PCX_SCANLINEWRITE);
    }
  }
  if (!PCXFILEFLUSHED()) {
    SCANLINEFAILED();
    console::exit_program(PCX_SCANLINEWRITE);
  }
  // A palette that cannot be written is reported and the run goes on; the
  // failure is kept for the run's status.
  if (WRITEPALETTETAIL(EACHREGISTER) != 1 && PCXWRITEFAILURE == 0)
    PCXWRITEFAILURE = PCX_PALETTEWRITE;
  CLOSEPCXFILE();
}

std::int16_t WRITEPCXFILEFROMBUF(const char* FILENAME, std::uint8_t* IMAGEMEMORY) {
  // The buffer's own geometry, as the reader made it. The header's edges may
  // say more (a 320-wide file is read as 200 lines whatever its Y2, a planar
  // one as 640 pixels whatever its X2); the file keeps the header's
  // geometry, the buffer is read only within its own, and pixels beyond it
  // are written as colour 0.
  const std::uint16_t BUFFERWIDTH = IMAGEWIDTH;
  const std::uint16_t BUFFERHEIGHT = IMAGEHEIGHT;
  const std::int16_t RESULT = WRITEPCXHDR(FILENAME, PCXDATA.PCXHEADER.BITPERPIX,
                                          static_cast<std::uint16_t>(PCXDATA.PCXHEADER.X2 + 1),
                                          static_cast<std::uint16_t>(PCXDATA.PCXHEADER.Y2 + 1),
                                          PCXDATA.INFO.NUMOFPLANES, PCXDATA.INFO.BYTESPERLINE);
  if (RESULT != PCX_OK) return RESULT;
  const std::uint16_t ROWPIXELS = IMAGEWIDTH < BUFFERWIDTH ? IMAGEWIDTH : BUFFERWIDTH;

  for (std::uint16_t Y = 0; Y < IMAGEHEIGHT; ++Y) {
    // Lines below the buffer's are written as colour 0.
    const std::uint8_t* ROW =
        Y < BUFFERHEIGHT ? IMAGEMEMORY + std::uint32_t{Y} * BUFFERWIDTH : nullptr;
    const std::uint16_t COUNT = ROW != nullptr ? ROWPIXELS : 0;
    if (ONEBYTEPERPIXEL()) {
      std::memset(SCANLINE, 0, sizeof SCANLINE);
      if (ROW != nullptr) std::memcpy(SCANLINE, ROW, COUNT < SCANLINESIZE ? COUNT : SCANLINESIZE);
    } else {
      PACKPLANARLINE(ROW, COUNT);
    }
    if (COMPRESSSCANLINE(PCXFILE) != 1) {
      SCANLINEFAILED();
      return PCX_SCANLINEWRITE;
    }
  }
  if (!PCXFILEFLUSHED()) {
    SCANLINEFAILED();
    return PCX_SCANLINEWRITE;
  }
  const std::int16_t OUTCOME = WRITEPALETTETAIL(ONEBLOCK) == 1 ? PCX_OK : PCX_PALETTEWRITE;
  CLOSEPCXFILE();
  console::release(IMAGEMEMORY);
  return OUTCOME;
}
