// The PCX writer: run-length coding of scan lines, the header and palette
// layout, the two scan-line layouts read back from the screen or a buffer,
// the file-name rule, and each failure with its message and code.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_module.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder per test, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "pcxwrite-XXXXXX").string();
    path_ = mkdtemp(pattern.data());
  }
  ~TempDir() { fs::remove_all(path_); }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Decodes `lines` run-length coded scan lines of `length` bytes each, the way
// the format defines it (a count byte's surplus past the line is dropped).
// Sets `end` to the offset just past the last line's code.
std::vector<Bytes> decode_lines(const Bytes& file, std::size_t offset, int lines,
                                std::size_t length, std::size_t* end) {
  std::vector<Bytes> out;
  for (int y = 0; y < lines; ++y) {
    Bytes line;
    while (line.size() < length && offset < file.size()) {
      std::uint8_t b = file[offset++];
      std::size_t count = 1;
      if ((b & 0xC0) == 0xC0) {
        count = b & 0x3F;
        b = offset < file.size() ? file[offset++] : 0;
      }
      line.insert(line.end(), count, b);
    }
    line.resize(length);
    out.push_back(line);
  }
  *end = offset;
  return out;
}

// Writes the buffer with WRITEPCXFILEFROMBUF into a fresh folder and gives
// back the file; empty, and the test failed, when the writer refuses it.
Bytes written_from_buffer(std::uint8_t* image) {
  TempDir dir;
  const fs::path file = dir / "PIC.PCX";
  const std::int16_t result = WRITEPCXFILEFROMBUF(file.c_str(), image);
  EXPECT_EQ(result, 0) << "the writer refused the buffer";
  return result == 0 ? read_file(file) : Bytes{};
}

// Inside a death test: the program's messages go where the test looks for
// them (standard error), and files may grow to `bytes` at most; writing past
// that fails with an error instead of a signal.
void limit_file_size(rlim_t bytes) {
  dup2(STDERR_FILENO, STDOUT_FILENO);
  signal(SIGXFSZ, SIG_IGN);
  rlimit cap{};
  cap.rlim_cur = cap.rlim_max = bytes;
  setrlimit(RLIMIT_FSIZE, &cap);
}

// Colour number of pixel x in a planar line of `planes` planes of `bpl` bytes.
unsigned planar_pixel(const Bytes& line, int planes, int bpl, int x) {
  unsigned c = 0;
  for (int k = 0; k < planes; ++k) {
    if (line[k * bpl + x / 8] & (0x80 >> (x % 8))) c |= 1u << k;
  }
  return c;
}

// ---------------------------------------------------------------------------
// COMPRESSSCANLINE

struct CodingCase {
  const char* name;
  std::uint8_t planes;
  std::uint16_t bytes_per_line;
  Bytes line;        // the first bytes of SCANLINE; the rest is filled with `fill`
  std::uint8_t fill;
  Bytes coded;
};

// `count` pairs of a count byte and `value`.
Bytes runs(std::size_t count, std::uint8_t counter, std::uint8_t value) {
  Bytes out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(counter);
    out.push_back(value);
  }
  return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class CompressScanLine : public testing::TestWithParam<CodingCase> {};

TEST_P(CompressScanLine, CodesTheLineOfThePicturesGeometry) {
  const CodingCase& c = GetParam();
  PCXDATA.INFO.NUMOFPLANES = c.planes;
  PCXDATA.INFO.BYTESPERLINE = c.bytes_per_line;
  std::memset(SCANLINE, c.fill, sizeof SCANLINE);
  if (!c.line.empty()) std::memcpy(SCANLINE, c.line.data(), c.line.size());

  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(COMPRESSSCANLINE(out), 1);
  Bytes coded(static_cast<std::size_t>(std::ftell(out)));
  std::rewind(out);
  ASSERT_EQ(std::fread(coded.data(), 1, coded.size(), out), coded.size());
  std::fclose(out);
  EXPECT_EQ(coded, c.coded);
}

const Bytes alternating = [] {
  Bytes b;
  for (int i = 0; i < 320; ++i) b.push_back(static_cast<std::uint8_t>(i & 1));
  return b;
}();

INSTANTIATE_TEST_SUITE_P(
    Runs, CompressScanLine,
    testing::Values(
        // 320 = 5 x 63 + 5
        CodingCase{"LineOfOneValue", 1, 320, {}, 0x07, runs(5, 0xFF, 0x07) + runs(1, 0xC5, 0x07)},
        CodingCase{"SingleHighByteGetsACount", 1, 1, {0xC0}, 0xC0, {0xC1, 0xC0}},
        CodingCase{"SingleTopByteGetsACount", 1, 1, {0xFF}, 0xFF, {0xC1, 0xFF}},
        CodingCase{"SingleLowByteIsBare", 1, 1, {0xBF}, 0xBF, {0xBF}},
        CodingCase{"TwoEqualBytes", 1, 2, {0x05, 0x05}, 0x05, {0xC2, 0x05}},
        CodingCase{"RunOf64IsCutAt63", 1, 64, {}, 0x22, {0xFF, 0x22, 0x22}},
        CodingCase{"HighRunOf64IsCutAt63", 1, 64, {}, 0xC5, {0xFF, 0xC5, 0xC1, 0xC5}},
        CodingCase{"RunStopsAtTheLineEnd", 1, 3, {}, 0x09, {0xC3, 0x09}},
        CodingCase{"NoRuns", 1, 4, {0x00, 0x01, 0xBF, 0x02}, 0x00, {0x00, 0x01, 0xBF, 0x02}},
        // Plane 0 ends with 0x07 and plane 1 starts with it: one run of 2.
        CodingCase{"RunCrossesAPlaneBorder", 2, 2, {0x01, 0x07, 0x07, 0x02}, 0x00,
                   {0x01, 0xC2, 0x07, 0x02}},
        // Four blank planes of 80 bytes code as one 320-byte line.
        CodingCase{"FourPlanesOf80", 4, 80, {}, 0x00, runs(5, 0xFF, 0x00) + runs(1, 0xC5, 0x00)},
        CodingCase{"AlternatingBytesAreBare", 1, 320, alternating, 0x00, alternating}),
    [](const testing::TestParamInfo<CodingCase>& param) { return std::string(param.param.name); });

TEST(CompressScanLineFailure, ReportsAByteThatCannotBeWritten) {
  PCXDATA.INFO.NUMOFPLANES = 1;
  PCXDATA.INFO.BYTESPERLINE = 320;
  std::memset(SCANLINE, 0x11, sizeof SCANLINE);
  std::FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  EXPECT_EQ(COMPRESSSCANLINE(full), 0);
  std::fclose(full);
}

TEST(CompressScanLineFailure, NeverReadsPastTheLineBuffer) {
  // A header asking for 4 x 255 bytes codes only the 320 bytes there are.
  PCXDATA.INFO.NUMOFPLANES = 4;
  PCXDATA.INFO.BYTESPERLINE = 255;
  std::memset(SCANLINE, 0x03, sizeof SCANLINE);
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(COMPRESSSCANLINE(out), 1);
  EXPECT_EQ(std::ftell(out), 12);
  std::fclose(out);
}

// ---------------------------------------------------------------------------
// Writing the screen

// Puts the emulated screen into the mode of a picture kind with its gray
// palette, as the capture sequence does.
enum class Kind { low, mid, high };

void enter(Kind kind) {
  INITGRAPHICS();
  if (kind == Kind::low) {
    SET256COLORMODE();
    LOADGRAY64PALETTE();
  } else {
    setgraphmode(kind == Kind::mid ? 0 : 2);
    LOADGRAY16PALETTE();
  }
}

// A picture with detail in every bit of the colour number.
// A pixel of the 256-colour screen and a colour register, from the int
// coordinates and levels of the loops below.
void put_pixel(int x, int y, unsigned colour) {
  PUTPIXEL256(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
              static_cast<std::uint16_t>(colour));
}

void set_register(int reg, int red, int green, int blue) {
  bios::set_color_register(static_cast<std::uint16_t>(reg), static_cast<std::uint8_t>(red),
                           static_cast<std::uint8_t>(green), static_cast<std::uint8_t>(blue));
}

unsigned pattern(int x, int y, unsigned colors) { return (x * 7 + y * 3 + (x / 9) * (y / 5)) % colors; }

struct ScreenCase {
  const char* name;
  Kind kind;
  std::uint16_t bits, width, height, planes, bytes_per_line;
  Bytes header_0_15;
  Bytes header_64_67;
};

class WriteScreen : public testing::TestWithParam<ScreenCase> {};

TEST_P(WriteScreen, HeaderImageAndPaletteAreTheScreens) {
  const ScreenCase& c = GetParam();
  enter(c.kind);
  const bool wide = c.width == 640;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      if (wide) {
        putpixel(x, y, static_cast<int>(pattern(x, y, 16)));
      } else {
        put_pixel(x, y, pattern(x, y, 256));
      }
    }
  }
  // Make the registers beyond the gray ramp distinct, so the palette of a
  // 320-wide file is seen to come from all 256 registers.
  for (int r = 64; r < 256; ++r) {
    set_register(r, r & 63, (r * 5) & 63, (255 - r) & 63);
  }

  TempDir dir;
  const fs::path file = dir / "PICLR.PCX";
  WRITEPCXFILE(file.c_str(), c.bits, c.width, c.height, c.planes, c.bytes_per_line);
  const Bytes b = read_file(file);
  ASSERT_GE(b.size(), 128u);

  EXPECT_EQ(Bytes(b.begin(), b.begin() + 16), c.header_0_15);
  EXPECT_EQ(Bytes(b.begin() + 64, b.begin() + 68), c.header_64_67);
  EXPECT_EQ(Bytes(b.begin() + 68, b.begin() + 128), Bytes(60, 0));

  // Header palette: entry i is the register palette entry i selects, times 4.
  PALETTETYPE palette{};
  getpalette(&palette);
  ASSERT_EQ(palette.SIZE, 16);
  for (int i = 0; i < 16; ++i) {
    std::uint8_t r, g, bl;
    bios::read_color_register(static_cast<std::uint8_t>(palette.COLORS[i]), &r, &g, &bl);
    EXPECT_EQ(b[16 + 3 * i], r * 4) << "entry " << i;
    EXPECT_EQ(b[17 + 3 * i], g * 4) << "entry " << i;
    EXPECT_EQ(b[18 + 3 * i], bl * 4) << "entry " << i;
  }
  if (wide) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(b[16 + 3 * i], GRAY16COLORPALETTE[i].RED * 4) << "gray entry " << i;
    }
  }

  std::size_t end = 0;
  const auto lines = decode_lines(b, 128, c.height, std::size_t{c.planes} * c.bytes_per_line, &end);
  int wrong = 0;
  for (int y = 0; y < c.height; ++y) {
    for (int x = 0; x < c.width; ++x) {
      const unsigned got = wide ? planar_pixel(lines[y], c.planes, c.bytes_per_line, x) : lines[y][x];
      if (got != pattern(x, y, wide ? 16 : 256) && wrong++ < 5) {
        ADD_FAILURE() << "pixel (" << x << ", " << y << ") is " << got;
      }
    }
  }
  EXPECT_EQ(wrong, 0);

  if (wide) {
    EXPECT_EQ(end, b.size()) << "a 640-wide file ends with its last scan line";
  } else {
    ASSERT_EQ(b.size(), end + 769);
    EXPECT_EQ(b[end], 12);
    for (int r = 0; r < 256; ++r) {
      std::uint8_t red, green, blue;
      bios::read_color_register(static_cast<std::uint16_t>(r), &red, &green, &blue);
      EXPECT_EQ(b[end + 1 + 3 * r], red * 4) << "register " << r;
      EXPECT_EQ(b[end + 2 + 3 * r], green * 4) << "register " << r;
      EXPECT_EQ(b[end + 3 + 3 * r], blue * 4) << "register " << r;
    }
  }
  EXPECT_EQ(IMAGEWIDTH, c.width);
  EXPECT_EQ(IMAGEHEIGHT, c.height);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, WriteScreen,
    testing::Values(
        ScreenCase{"Low320x200", Kind::low, 8, 320, 200, 1, 320,
                   {0x0A,        // HEADER
                    0x05,        // VERSION
                    0x01,        // ENCODE
                    0x08,        // BITPERPIX
                    0x00, 0x00,  // X1
                    0x00, 0x00,  // Y1
                    0x3F, 0x01,  // X2 319
                    0xC7, 0x00,  // Y2 199
                    0x40, 0x01,  // HRES 320
                    0xC8, 0x00}, // VRES 200
                   {0x00,        // VMODE
                    0x01,        // NUMOFPLANES
                    0x40, 0x01}},// BYTESPERLINE 320
        ScreenCase{"Mid640x200", Kind::mid, 1, 640, 200, 4, 80,
                   {0x0A, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                    0x7F, 0x02,  // X2 639
                    0xC7, 0x00,  // Y2 199
                    0x80, 0x02,  // HRES 640
                    0xC8, 0x00}, // VRES 200
                   {0x00, 0x04, 0x50, 0x00}},
        ScreenCase{"High640x480", Kind::high, 1, 640, 480, 4, 80,
                   {0x0A, 0x05, 0x01, 0x01, 0x00, 0x00, 0x00, 0x00,
                    0x7F, 0x02,  // X2 639
                    0xDF, 0x01,  // Y2 479
                    0x80, 0x02,  // HRES 640
                    0xE0, 0x01}, // VRES 480
                   {0x00, 0x04, 0x50, 0x00}}),
    [](const testing::TestParamInfo<ScreenCase>& param) { return std::string(param.param.name); });

TEST(WriteScreenPalette, HeaderEntryFollowsTheRegisterItsColourSelects) {
  enter(Kind::mid);
  // Colour i shows register 15 - i; each register holds a distinct colour.
  PALETTETYPE reversed{16, {}};
  for (int i = 0; i < 16; ++i) {
    reversed.COLORS[i] = static_cast<std::int8_t>(15 - i);
    set_register(i, i, 63 - i, (i * 4) & 63);
  }
  setallpalette(&reversed);
  TempDir dir;
  const fs::path file = dir / "REV.PCX";
  WRITEPCXFILE(file.c_str(), 1, 640, 200, 4, 80);
  const Bytes b = read_file(file);
  ASSERT_GE(b.size(), 64u);
  for (int i = 0; i < 16; ++i) {
    const int reg = 15 - i;
    EXPECT_EQ(b[16 + 3 * i], reg * 4) << "entry " << i;
    EXPECT_EQ(b[17 + 3 * i], (63 - reg) * 4) << "entry " << i;
    EXPECT_EQ(b[18 + 3 * i], ((reg * 4) & 63) * 4) << "entry " << i;
  }
}

TEST(WriteScreenPalette, EverySixBitValueIsWrittenTimesFour) {
  enter(Kind::low);
  for (int v = 0; v < 64; ++v) set_register(v, v, 63 - v, v);
  TempDir dir;
  const fs::path file = dir / "RAMP.PCX";
  WRITEPCXFILE(file.c_str(), 8, 320, 200, 1, 320);
  const Bytes b = read_file(file);
  ASSERT_GE(b.size(), 769u);
  const std::size_t pal = b.size() - 768;
  for (int v = 0; v < 64; ++v) {
    EXPECT_EQ(b[pal + 3 * v], 4 * v);
    EXPECT_EQ(b[pal + 3 * v + 1], 4 * (63 - v));
  }
}

// ---------------------------------------------------------------------------
// Writing a buffer

// Describes a picture in PCXDATA as the reader leaves it.
void describe(std::uint16_t width, std::uint16_t height) {
  PCXDATA = PCX_FILE{};
  PCXDATA.PCXHEADER.HEADER = 10;
  PCXDATA.PCXHEADER.VERSION = 3;   // the new file gets 5 whatever the source had
  PCXDATA.PCXHEADER.X2 = width - 1;
  PCXDATA.PCXHEADER.Y2 = height - 1;
  PCXDATA.PCXHEADER.BITPERPIX = width == 320 ? 8 : 1;
  PCXDATA.INFO.NUMOFPLANES = width == 320 ? 1 : 4;
  PCXDATA.INFO.BYTESPERLINE = width == 320 ? 320 : 80;
  IMAGEWIDTH = width;
  IMAGEHEIGHT = height;
}

std::uint8_t* new_buffer(std::uint16_t width, std::uint16_t height) {
  return static_cast<std::uint8_t*>(console::alloc_zeroed(std::uint32_t{width} * height, 1));
}

TEST(WriteBuffer, PlanarPixelSetsItsBitInEachPlaneOfItsColour) {
  enter(Kind::mid);
  describe(640, 200);
  std::uint8_t* image = new_buffer(640, 200);
  ASSERT_NE(image, nullptr);
  image[9] = 5;   // row 0, x = 9: planes 0 and 2, byte 1, bit 6
  const Bytes b = written_from_buffer(image);
  ASSERT_GE(b.size(), 128u);
  EXPECT_EQ(b[1], 5);
  std::size_t end = 0;
  const auto lines = decode_lines(b, 128, 200, 320, &end);
  EXPECT_EQ(end, b.size());
  Bytes first(320, 0);
  first[0 * 80 + 1] = 0x40;
  first[2 * 80 + 1] = 0x40;
  EXPECT_EQ(lines[0], first);
  for (int y = 1; y < 200; ++y) EXPECT_EQ(lines[y], Bytes(320, 0)) << "line " << y;
}

TEST(WriteBuffer, EveryPixelOfAPatternLandsInItsPlanesBits) {
  enter(Kind::mid);
  describe(640, 200);
  std::uint8_t* image = new_buffer(640, 200);
  ASSERT_NE(image, nullptr);
  // Every colour at every bit position of a byte, differing from row to row.
  const auto colour = [](int x, int y) {
    return static_cast<std::uint8_t>((3 * x + 5 * y + x / 8) % 16);
  };
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) image[y * 640 + x] = colour(x, y);
  const Bytes b = written_from_buffer(image);
  ASSERT_GE(b.size(), 128u);
  std::size_t end = 0;
  const auto lines = decode_lines(b, 128, 200, 320, &end);
  EXPECT_EQ(end, b.size());
  for (int y = 0; y < 200; ++y) {
    Bytes want(320, 0);
    for (int x = 0; x < 640; ++x)
      for (int plane = 0; plane < 4; ++plane)
        if ((colour(x, y) >> plane & 1) != 0)
          want[plane * 80 + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
    ASSERT_EQ(lines[y], want) << "line " << y;
  }
}

// A header asking for more planes than a colour number has bits: planes 8
// on hold nothing, however many there are (a shift of the colour number by
// 32 or more planes would be undefined, and on this processor repeats the
// low planes).
TEST(WriteBuffer, PlanesBeyondTheColourNumbersBitsStayEmpty) {
  enter(Kind::mid);
  describe(640, 200);
  PCXDATA.INFO.NUMOFPLANES = 40;
  PCXDATA.INFO.BYTESPERLINE = 8;  // 40 planes of 8 bytes fill the 320-byte line
  std::uint8_t* image = new_buffer(640, 200);
  ASSERT_NE(image, nullptr);
  // Colour 255 in the first 64 pixels of each row: in planes of 8 bytes,
  // each plane's own bytes.
  for (int y = 0; y < 200; ++y) std::memset(image + y * 640, 0xFF, 64);
  const Bytes b = written_from_buffer(image);
  ASSERT_GE(b.size(), 128u);
  std::size_t end = 0;
  const auto lines = decode_lines(b, 128, 200, 320, &end);
  Bytes expected(320, 0);
  std::fill(expected.begin(), expected.begin() + 8 * 8, 0xFF);  // planes 0 to 7
  for (int y = 0; y < 200; ++y) ASSERT_EQ(lines[y], expected) << "line " << y;
}

TEST(WriteBuffer, OneBytePerPixelWithTheDisplaysPalette) {
  enter(Kind::low);
  for (int r = 0; r < 256; ++r) set_register(r, r & 63, (r >> 2) & 63, 63 - (r & 63));
  describe(320, 200);
  std::uint8_t* image = new_buffer(320, 200);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 320 * 200; ++i) image[i] = static_cast<std::uint8_t>(i * 13 / 7);
  Bytes copy(image, image + 320 * 200);
  TempDir dir;
  const fs::path file = dir / "BUF";
  const std::uint32_t free_with_buffer = console::free_memory();
  ASSERT_EQ(WRITEPCXFILEFROMBUF(file.c_str(), image), 0);
  EXPECT_GT(console::free_memory(), free_with_buffer) << "the buffer was released";

  const Bytes b = read_file(dir / "BUF.pcx");
  ASSERT_GE(b.size(), 128u + 769u);
  std::size_t end = 0;
  const auto lines = decode_lines(b, 128, 200, 320, &end);
  for (int y = 0; y < 200; ++y) {
    ASSERT_EQ(lines[y], Bytes(copy.begin() + y * 320, copy.begin() + (y + 1) * 320)) << "line " << y;
  }
  ASSERT_EQ(b.size(), end + 769);
  EXPECT_EQ(b[end], 12);
  for (int r = 0; r < 256; ++r) {
    EXPECT_EQ(b[end + 1 + 3 * r], (r & 63) * 4);
    EXPECT_EQ(b[end + 2 + 3 * r], ((r >> 2) & 63) * 4);
    EXPECT_EQ(b[end + 3 + 3 * r], (63 - (r & 63)) * 4);
  }
}

// A header whose edges say more than the reader made the buffer hold (a
// 320-wide file is read as 200 lines whatever its Y2, a planar one as 640
// pixels whatever its X2): the file keeps the header's geometry, the buffer
// is read only within its own, and what lies beyond it is colour 0.
TEST(WriteBuffer, HeaderLargerThanTheBufferReadsOnlyTheBuffer) {
  struct Case {
    const char* name;
    std::uint16_t width, height;    // the buffer, as IMAGEWIDTH and IMAGEHEIGHT
    std::uint16_t x2, y2;           // the header's edges
    std::uint8_t planes;
    std::uint16_t bytes_per_line;
  } cases[] = {
      {"320 wide, Y2 479", 320, 200, 319, 479, 1, 320},
      {"planar, X2 700", 640, 200, 700, 199, 4, 80},
  };
  for (const Case& c : cases) {
    enter(c.width == 320 ? Kind::low : Kind::mid);
    describe(c.width, c.height);
    PCXDATA.PCXHEADER.X2 = c.x2;
    PCXDATA.PCXHEADER.Y2 = c.y2;
    std::uint8_t* image = new_buffer(c.width, c.height);
    ASSERT_NE(image, nullptr);
    std::memset(image, 0x0B, std::size_t{c.width} * c.height);
    const Bytes b = written_from_buffer(image);
    ASSERT_GE(b.size(), 128u) << c.name;
    EXPECT_EQ(b[8] | (b[9] << 8), c.x2) << c.name;
    EXPECT_EQ(b[10] | (b[11] << 8), c.y2) << c.name;
    std::size_t end = 0;
    const auto lines = decode_lines(b, 128, c.y2 + 1, std::size_t{c.planes} * c.bytes_per_line, &end);
    for (int y = 0; y <= c.y2; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const unsigned got =
            c.width == 320 ? lines[y][x] : planar_pixel(lines[y], c.planes, c.bytes_per_line, x);
        ASSERT_EQ(got, y < c.height ? 0x0Bu : 0u) << c.name << ": (" << x << ", " << y << ")";
      }
    }
  }
}

TEST(WriteBuffer, CannotCreateKeepsTheBufferAndSaysSo) {
  enter(Kind::mid);
  describe(640, 200);
  std::uint8_t* image = new_buffer(640, 200);
  ASSERT_NE(image, nullptr);
  TempDir dir;
  testing::internal::CaptureStdout();
  const std::uint32_t free_with_buffer = console::free_memory();
  const std::int16_t result = WRITEPCXFILEFROMBUF((dir / "missing/PIC.PCX").c_str(), image);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open output PCX file\n");
  EXPECT_EQ(result, -7);
  EXPECT_EQ(console::free_memory(), free_with_buffer) << "the buffer is still held";
  image[640 * 200 - 1] = 1;   // still the caller's
  console::release(image);
}

TEST(WriteBuffer, FullDiskRefusesTheHeaderAndKeepsTheBuffer) {
  enter(Kind::high);
  describe(640, 480);
  std::uint8_t* image = new_buffer(640, 480);
  ASSERT_NE(image, nullptr);
  for (int i = 0; i < 640 * 480; ++i) image[i] = static_cast<std::uint8_t>((i * 7 + i / 640) & 15);
  TempDir dir;
  fs::create_symlink("/dev/full", dir / "FULL.PCX");
  testing::internal::CaptureStdout();
  const std::uint32_t free_with_buffer = console::free_memory();
  const std::int16_t result = WRITEPCXFILEFROMBUF((dir / "FULL.PCX").c_str(), image);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error writing PCX file header\n");
  EXPECT_EQ(result, -6);
  EXPECT_EQ(console::free_memory(), free_with_buffer) << "the buffer is still held";
  image[640 * 480 - 1] = 2;   // still the caller's
  console::release(image);
}

// The file-size limit lets every scan line through and stops the palette:
// the lines are made to end where the stream's buffer has less room left
// than the palette needs, so the palette's block write is the one that
// reaches the disk and fails.
TEST(WriteBufferDeathTest, PaletteThatCannotBeWrittenIsMinusTwelve) {
  TempDir dir;
  const fs::path file = dir / "PAL.PCX";
  struct stat st{};
  ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
  const std::size_t block = st.st_blksize > 0 ? static_cast<std::size_t>(st.st_blksize) : BUFSIZ;
  // k lines that code to 320 bytes, the others to 12.
  int k = -1;
  std::size_t size = 0;
  for (int n = 0; n <= 200 && k < 0; ++n) {
    size = 128 + 320 * n + 12 * (200 - n);
    if (size % block > block - 769) k = n;
  }
  ASSERT_GE(k, 0);

  const auto write_with_limit = [&] {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    enter(Kind::low);
    describe(320, 200);
    std::uint8_t* image = new_buffer(320, 200);
    for (int y = 0; y < k; ++y) {
      for (int x = 0; x < 320; ++x) image[y * 320 + x] = static_cast<std::uint8_t>(x & 1);
    }
    rlimit limit{};
    limit.rlim_cur = limit.rlim_max = size;
    setrlimit(RLIMIT_FSIZE, &limit);
    const std::uint32_t free_with_buffer = console::free_memory();
    const std::int16_t result = WRITEPCXFILEFROMBUF(file.c_str(), image);
    std::fflush(stdout);
    // -12 hands the buffer back like success does.
    _exit(console::free_memory() > free_with_buffer ? -result : 99);
  };
  EXPECT_EXIT(write_with_limit(), testing::ExitedWithCode(12),
              "Error writing extended palette structure\n");
  EXPECT_EQ(fs::file_size(file), size);
}

// The last bytes of a file sit in the stream's buffer until the end, so a
// disk that refuses only them must still fail the write: the file-size limit
// is put where everything before the stream's final buffer fits. Each child
// exits with what the writer returned, negated (0 when the screen writer
// came back, or its kept failure).
TEST(WriteDeathTest, BytesStillBufferedAtTheEndAreChecked) {
  struct Case {
    const char* name;
    Kind kind;
    bool from_buffer;
    bool blank;           // a blank picture: the whole file fits one buffer
    bool keep_all_lines;  // the limit lets every scan line in and cuts the palette
    int status;
    const char* message;
  } cases[] = {
      {"screen 640x200, last lines", Kind::mid, false, false, false, 248,
       "Error writing a compressed scan line\n"},
      {"screen 320x200, last lines", Kind::low, false, false, false, 248,
       "Error writing a compressed scan line\n"},
      {"screen 320x200, palette", Kind::low, false, true, true, 12,
       "Error writing extended palette structure\n"},
      {"buffer 640x480, last lines", Kind::high, true, false, false, 8,
       "Error writing a compressed scan line\n"},
      {"buffer 320x200, palette", Kind::low, true, true, true, 12,
       "Error writing extended palette structure\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::uint16_t width = c.kind == Kind::low ? 320 : 640;
    const std::uint16_t height = c.kind == Kind::high ? 480 : 200;
    const unsigned colors = width == 320 ? 256 : 16;
    const auto write = [&](const fs::path& file) -> std::int16_t {
      enter(c.kind);
      if (c.from_buffer) {
        describe(width, height);
        std::uint8_t* image = new_buffer(width, height);
        for (int y = 0; y < height && !c.blank; ++y) {
          for (int x = 0; x < width; ++x) image[y * width + x] = static_cast<std::uint8_t>(pattern(x, y, colors));
        }
        return WRITEPCXFILEFROMBUF(file.c_str(), image);
      }
      for (int y = 0; y < height && !c.blank; ++y) {
        for (int x = 0; x < width; ++x) {
          if (width == 320) {
            put_pixel(x, y, pattern(x, y, colors));
          } else {
            putpixel(x, y, static_cast<int>(pattern(x, y, colors)));
          }
        }
      }
      if (width == 320) {
        WRITEPCXFILE(file.c_str(), 8, 320, 200, 1, 320);
      } else {
        WRITEPCXFILE(file.c_str(), 1, 640, height, 4, 80);
      }
      // The screen writer carries on after a palette failure and keeps it.
      return PCXWRITEFAILURE;
    };

    TempDir dir;
    struct stat st{};
    ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
    const std::size_t block = st.st_blksize > 0 ? static_cast<std::size_t>(st.st_blksize) : BUFSIZ;
    testing::internal::CaptureStdout();
    ASSERT_EQ(write(dir / "WHOLE.PCX"), 0);
    testing::internal::GetCapturedStdout();
    const std::size_t whole = fs::file_size(dir / "WHOLE.PCX");
    const std::size_t lines_end = width == 320 ? whole - 769 : whole;
    const std::size_t limit = c.keep_all_lines ? lines_end : (lines_end - 1) / block * block;
    ASSERT_LT(limit, whole);

    const fs::path file = dir / "CUT.PCX";
    EXPECT_EXIT(
        {
          limit_file_size(limit);
          const std::int16_t result = write(file);
          std::fflush(stdout);
          _exit(-result);
        },
        testing::ExitedWithCode(c.status), c.message);
  }
}

// ---------------------------------------------------------------------------
// File names and the screen writer's failures

TEST(PcxFileName, DotlessNamesGetTheExtension) {
  enter(Kind::mid);
  TempDir dir;
  // The rule looks at the whole name, folder included.
  ASSERT_EQ(dir.path().string().find('.'), std::string::npos);
  fs::create_directory(dir / "pics.d");
  struct Case {
    std::string given;
    std::string created;
  } cases[] = {
      {"PIC", "PIC.pcx"},
      {"PICLR.PCX", "PICLR.PCX"},
      {"pics.d/PIC", "pics.d/PIC"},   // the only dot is in the folder's name
  };
  for (const Case& c : cases) {
    WRITEPCXFILE((dir / c.given).c_str(), 1, 640, 200, 4, 80);
    EXPECT_TRUE(fs::is_regular_file(dir / c.created)) << c.given;
    if (c.created == c.given) {
      EXPECT_FALSE(fs::exists(dir / (c.given + ".pcx"))) << c.given;
    } else {
      EXPECT_FALSE(fs::exists(dir / c.given)) << c.given;
    }
  }
}

TEST(PcxFileName, TooLongDotlessNameCannotBeCreated) {
  enter(Kind::mid);
  describe(640, 200);
  char name[PCXNAMESIZE];
  const std::string longest(75, 'a');
  const std::string too_long(76, 'a');
  EXPECT_STREQ(MAKEPCXFILENAME(longest.c_str(), name), (longest + ".pcx").c_str());
  EXPECT_EQ(MAKEPCXFILENAME(too_long.c_str(), name), nullptr);
  const std::string dotted = std::string(200, 'b') + ".pcx";
  EXPECT_EQ(MAKEPCXFILENAME(dotted.c_str(), name), dotted.c_str());

  std::uint8_t* image = new_buffer(640, 200);
  ASSERT_NE(image, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(WRITEPCXFILEFROMBUF(too_long.c_str(), image), -7);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Could not open output PCX file\n");
  console::release(image);
}

TEST(WriteScreenDeathTest, FailuresEndTheProgramWithTheirCode) {
  TempDir dir;
  fs::create_symlink("/dev/full", dir / "FULLHR.PCX");
  const std::string missing = (dir / "none/PICHR.PCX").string();
  const std::string full = (dir / "FULLHR.PCX").string();
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        enter(Kind::high);
        WRITEPCXFILE(missing.c_str(), 1, 640, 480, 4, 80);
      },
      testing::ExitedWithCode(249), "Could not open output PCX file\n");
  EXPECT_EXIT(
      {
        dup2(STDERR_FILENO, STDOUT_FILENO);
        enter(Kind::high);
        for (int y = 0; y < 480; ++y) {
          for (int x = 0; x < 640; ++x) putpixel(x, y, static_cast<int>(pattern(x, y, 16)));
        }
        WRITEPCXFILE(full.c_str(), 1, 640, 480, 4, 80);
      },
      testing::ExitedWithCode(250), "Error writing PCX file header\n");
  // No room for the whole header (the limit leaves room for the death
  // test's own record of the message): the header's own failure, not a
  // later line's.
  const std::string limited = (dir / "LIMITHR.PCX").string();
  for (const rlim_t room : {rlim_t{64}, rlim_t{127}}) {
    SCOPED_TRACE(room);
    EXPECT_EXIT(
        {
          limit_file_size(room);
          enter(Kind::high);
          WRITEPCXFILE(limited.c_str(), 1, 640, 480, 4, 80);
        },
        testing::ExitedWithCode(250), "Error writing PCX file header\n");
  }
}

}  // namespace
