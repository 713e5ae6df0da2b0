// PNG files through the PNG library (libpng): the screen's colour numbers as
// a paletted picture.
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/bios.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "png/png.h"
#include "status.h"
#include "vgagraph.h"

namespace {

constexpr std::uint16_t WIDEST = 640;
constexpr int COLORS256 = 256;
constexpr int COLORS16 = 16;

// The display's colours as PNG palette entries, each 6-bit component times
// 4: all 256 registers for the 256-colour screen, else the register each of
// the 16 colour numbers selects.
int READPALETTE(std::uint16_t WIDTH, png_color (&PALETTE)[COLORS256]) {
  std::uint8_t DAC[3 * COLORS256];
  if (WIDTH == 320) {
    bios::read_color_block(0, COLORS256, DAC);
    for (int I = 0; I < COLORS256; ++I) {
      PALETTE[I] = {static_cast<png_byte>(DAC[3 * I] << 2),
                    static_cast<png_byte>(DAC[3 * I + 1] << 2),
                    static_cast<png_byte>(DAC[3 * I + 2] << 2)};
    }
    return COLORS256;
  }
  PALETTETYPE SELECTED{};
  getpalette(&SELECTED);
  for (int I = 0; I < COLORS16; ++I) {
    std::uint8_t RED = 0;
    std::uint8_t GREEN = 0;
    std::uint8_t BLUE = 0;
    bios::read_color_register(static_cast<std::uint8_t>(SELECTED.COLORS[I]), &RED, &GREEN, &BLUE);
    PALETTE[I] = {static_cast<png_byte>(RED << 2), static_cast<png_byte>(GREEN << 2),
                  static_cast<png_byte>(BLUE << 2)};
  }
  return COLORS16;
}

// One screen row as PNG pixels: a byte a pixel, or two 4-bit pixels a byte,
// the left one high.
void READROW(std::uint16_t WIDTH, std::uint16_t Y, png_byte (&ROW)[WIDEST]) {
  if (WIDTH == 320) {
    for (std::uint16_t X = 0; X < WIDTH; ++X) ROW[X] = static_cast<png_byte>(GETPIXEL256(X, Y));
    return;
  }
  for (std::uint16_t X = 0; X < WIDTH; X += 2) {
    const unsigned LEFT = getpixel(X, Y) & 0x0F;
    const unsigned RIGHT = getpixel(X + 1, Y) & 0x0F;
    ROW[X / 2] = static_cast<png_byte>(LEFT << 4 | RIGHT);
  }
}

void NOWARNING(png_structp, png_const_charp) {}

// The library's errors end the write through the jump buffer of its
// structure; the message is kept for the caller's note.
void KEEPERROR(png_structp PNG, png_const_charp MESSAGE) {
  auto* KEPT = static_cast<char*>(png_get_error_ptr(PNG));
  std::snprintf(KEPT, 128, "%s", MESSAGE);
  png_longjmp(PNG, 1);
}

// Writes the picture to OUT; false with the library's message in ERROR.
bool WRITEPICTURE(std::FILE* OUT, std::uint16_t WIDTH, std::uint16_t HEIGHT, char (&ERROR)[128]) {
  png_structp PNG = png_create_write_struct(PNG_LIBPNG_VER_STRING, ERROR, KEEPERROR, NOWARNING);
  if (PNG == nullptr) return false;
  png_infop INFO = png_create_info_struct(PNG);
  if (INFO == nullptr || setjmp(png_jmpbuf(PNG)) != 0) {
    png_destroy_write_struct(&PNG, &INFO);
    return false;
  }
  png_init_io(PNG, OUT);
  png_color PALETTE[COLORS256];
  const int COUNT = READPALETTE(WIDTH, PALETTE);
  png_set_IHDR(PNG, INFO, WIDTH, HEIGHT, WIDTH == 320 ? 8 : 4, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(PNG, INFO, PALETTE, COUNT);
  png_write_info(PNG, INFO);
  png_byte ROW[WIDEST];
  for (std::uint16_t Y = 0; Y < HEIGHT; ++Y) {
    READROW(WIDTH, Y, ROW);
    png_write_row(PNG, ROW);
  }
  png_write_end(PNG, INFO);
  png_destroy_write_struct(&PNG, &INFO);
  return true;
}

}  // namespace

bool PNGWRITERPRESENT() { return true; }

std::int16_t WRITEPNGFILE(const char* FILENAME, std::uint16_t WIDTH, std::uint16_t HEIGHT) {
  std::FILE* OUT = files::open(FILENAME, "wb");
  if (OUT == nullptr) {
    console::note(platform::plain_note(std::string(FILENAME) + ": cannot be created (" +
                                       std::strerror(errno) + ")"));
    return PCX_CREATE;
  }
  char ERROR[128] = "";
  const bool WRITTEN = WRITEPICTURE(OUT, WIDTH, HEIGHT, ERROR);
  const bool FLUSHED = std::fflush(OUT) == 0;
  const int FLUSHERROR = errno;
  std::fclose(OUT);
  if (WRITTEN && FLUSHED) return 0;
  console::note(platform::plain_note(std::string(FILENAME) + ": cannot be written (" +
                                     (WRITTEN ? std::strerror(FLUSHERROR) : ERROR) + ")"));
  files::remove(FILENAME);
  return PCX_CREATE;
}
