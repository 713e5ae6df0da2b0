// The PCX reader and display: the four picture kinds read into buffers and
// drawn with their palettes, the decoding rules at their edges, the header
// geometry the line buffers cannot hold, the file-name rule and every failure
// of READPCXFILETOBUF with its message and code.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pcx/pcx.h"
#include "pcx/pcx_module.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "support/pcx_picture_files.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

namespace fs = std::filesystem;
using pcxtest::Bytes;
using pcxtest::Picture;

class PcxRead : public ::testing::Test {
 protected:
  // Returns the full path of the file written. Loops pass the same name again for each case, so a
  // path stands for its latest content only.
  std::string file(const std::string& name, const Bytes& bytes) {
    const fs::path path = dir_ / name;
    pcxtest::write_file(path, bytes);
    return path.string();
  }

  pcxtest::ScratchDir dir_;
};

// Runs READPCXFILETOBUF and returns what it printed.
std::string read_to_buffer(const std::string& name, std::uint8_t** buffer, std::int16_t* code) {
  testing::internal::CaptureStdout();
  *code = READPCXFILETOBUF(name.c_str(), buffer);
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// Register n takes three bytes from offset 3 * n, so the first 48 bytes are registers 0 to 15 and
// the full table has 768.
std::vector<std::uint8_t> dac_registers() {
  std::vector<std::uint8_t> table(3 * 256);
  bios::read_color_block(0, 256, table.data());
  return table;
}

// The DAC values a palette of file values loads: each component over 4.
std::vector<std::uint8_t> dac_values(const std::uint8_t* file_values, std::size_t count) {
  std::vector<std::uint8_t> out(file_values, file_values + count);
  // The DAC holds six bits per component, so a file value of 255 becomes 63.
  for (auto& v : out) v = static_cast<std::uint8_t>(v >> 2);
  return out;
}

// The screen shows `p` in the mode and with the colours its kind asks for.
void expect_screen_shows(const Picture& p) {
  const std::vector<std::uint8_t> dac = dac_registers();
  if (p.width == 320) {
    EXPECT_EQ(bios::get_video_mode(), bios::MODE_VGA256);
    std::size_t wrong = 0;
    for (std::uint16_t y = 0; y < 200; ++y) {
      // Differences are counted and checked once, so a wrong picture gives one failure message
      // instead of up to 64,000.
      for (std::uint16_t x = 0; x < 320; ++x) wrong += GETPIXEL256(x, y) != p.pixels[y * 320 + x];
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ";
    // The first byte of the 256-colour table is its marker; the 768 colour bytes start after it.
    EXPECT_EQ(std::vector<std::uint8_t>(dac.begin(), dac.end()),
              dac_values(p.palette256.data() + 1, 768));
    return;
  }
  // The height picks the expected mode: 200 lines give 0x0E, 350 give 0x10, and the remaining
  // height, 480, gives 0x12.
  const std::uint8_t mode = p.height == 200 ? 0x0E : p.height == 350 ? 0x10 : 0x12;
  EXPECT_EQ(bios::get_video_mode(), mode);
  std::size_t wrong = 0;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < 640; ++x) wrong += getpixel(x, y) != p.pixels[y * 640 + x];
  }
  EXPECT_EQ(wrong, 0u) << "pixels that differ";
  PALETTETYPE palette{};
  getpalette(&palette);
  ASSERT_EQ(palette.SIZE, 16);
  // With entry i holding i, colour i is looked up in DAC register i. That is why the header's 16
  // colours are expected in the first 48 register bytes.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(palette.COLORS[i], i) << "colour " << i;
  EXPECT_EQ(std::vector<std::uint8_t>(dac.begin(), dac.begin() + 48),
            dac_values(p.header.data() + pcxtest::field::palette, 48));
}

std::vector<Picture> every_kind() {
  return {pcxtest::chunky_picture(), pcxtest::planar_picture(200), pcxtest::planar_picture(350),
          pcxtest::planar_picture(480)};
}

TEST_F(PcxRead, ReadsEachKindIntoRowOrderBufferAndShowsIt) {
  for (const Picture& p : every_kind()) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height));
    const std::string name = file("PIC.PCX", pcxtest::pcx_file(p));
    std::uint8_t* buffer = nullptr;
    // Starts at 1, so that the 0 asserted below must have been stored by the reader.
    std::int16_t code = 1;
    EXPECT_EQ(read_to_buffer(name, &buffer, &code), "");
    ASSERT_EQ(code, 0);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(IMAGEWIDTH, p.width);
    EXPECT_EQ(IMAGEHEIGHT, p.height);
    EXPECT_EQ(Bytes(buffer, buffer + p.pixels.size()), p.pixels);

    // The call is given neither size nor palette, so the picture must be drawn before another file
    // is read. The 1 asks for the picture's own mode and palette;
    // DrawingWithoutSetModeKeepsModeAndPalette passes 0 to keep the current ones.
    DISPLAYIMAGEINBUF(buffer, 1, 0);
    expect_screen_shows(p);
    // Drawing leaves the buffer with the caller, who still has to release it.
    console::release(buffer);
    // Leaves graphics, so the next picture's mode check cannot pass on a mode left from this one.
    restorecrtmode();
  }
}

TEST_F(PcxRead, DisplaysEachKindStraightFromTheFile) {
  for (const Picture& p : every_kind()) {
    SCOPED_TRACE(std::to_string(p.width) + " x " + std::to_string(p.height));
    const int before = pcxtest::open_descriptors();
    // The temporary path string lives until the end of this full expression, so the pointer stays
    // valid during the call.
    DISPLAYPCXFILE(file("PIC.PCX", pcxtest::pcx_file(p)).c_str(), 0);
    expect_screen_shows(p);
    EXPECT_EQ(pcxtest::open_descriptors(), before) << "the file is closed";
    restorecrtmode();
  }
}

// One case of the failure table: the file, the message, the code.
struct Failure {
  const char* what;
  Bytes bytes;
  std::string message;
  std::int16_t code;
};

// The picture is a copy, and the change is made before the file is built from it, so the fields
// under test reach the file bytes. The plain function pointer accepts only lambdas without
// captures.
Bytes with_header(Picture p, void (*change)(Picture&)) {
  change(p);
  return pcxtest::pcx_file(p);
}

// A size above the current one would append zeros instead of cutting, so callers pass a smaller
// size.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

Bytes with_count_byte(Bytes bytes) {
  // The top two bits mark a count byte and the low six hold the count, so 0xC5 announces five
  // copies of a byte that does not follow.
  bytes.push_back(0xC5);
  return bytes;
}

TEST_F(PcxRead, FailuresLeaveNoBufferAndNoOpenFile) {
  const Bytes planar = pcxtest::pcx_file(pcxtest::planar_picture(200));
  const Bytes chunky = pcxtest::pcx_file(pcxtest::chunky_picture());
  const char* corrupt = "Error Scanline corrupt in PCX file\n";
  // Pictures the reader does not show are named by their kind.
  const auto kind = [](const char* what) {
    return std::string("Error PCX picture kind not supported: ") + what +
           " (shown: 320x200 with 8 bits per pixel, 24 bits as gray, 4 bits packed or 1 bit in 1 to 4"
           " planes; 640x200, 640x350 or 640x480 with 1 bit in planes or 4 bits packed)\n";
  };
  // Corrupt data and unsupported kinds share code -5, so only the message tells them apart.
  // Cutting 769 + 1 bytes from the 320-wide file removes the marker, the 768 colour bytes and the
  // last byte of picture data. Y1 is made 256 through its high byte alone, so a check of the low
  // byte would miss it. Y2 is the last line's number, so 300 is reported as a height of 301.
  const std::vector<Failure> cases = {
      {"header one byte short", cut(planar, 127), "Error reading PCX file header\n", -3},
      {"empty file", {}, "Error reading PCX file header\n", -3},
      {"first byte 11", with_header(pcxtest::planar_picture(200), [](Picture& p) { p.header[0] = 11; }),
       "Error not a PCX file\n", -4},
      {"X1 is 1", with_header(pcxtest::planar_picture(200), [](Picture& p) { p.header[pcxtest::field::x1] = 1; }),
       "Error PCC file not PCX file\n", -9},
      {"Y1 is 256", with_header(pcxtest::planar_picture(200),
                                [](Picture& p) { p.header[pcxtest::field::y1 + 1] = 1; }),
       "Error PCC file not PCX file\n", -9},
      {"ends after the header", cut(planar, 128), corrupt, -5},
      {"ends in a planar line", cut(planar, planar.size() - 1), corrupt, -5},
      {"ends in a 320-wide line", cut(chunky, chunky.size() - 769 - 1), corrupt, -5},
      {"ends between a count byte and its data", with_count_byte(cut(planar, 128)), corrupt, -5},
      {"640 wide with Y2 300", with_header(pcxtest::planar_picture(200),
                                           [](Picture& p) { pcxtest::put16(p.header, pcxtest::field::y2, 300); }),
       kind("1 bits per pixel, 4 planes, 640x301"), -5},
      {"640 wide with Y2 200", with_header(pcxtest::planar_picture(200),
                                           [](Picture& p) { pcxtest::put16(p.header, pcxtest::field::y2, 200); }),
       kind("1 bits per pixel, 4 planes, 640x201"), -5},
      {"4 planes of 81 bytes", with_header(pcxtest::planar_picture(200),
                                           [](Picture& p) { pcxtest::put16(p.header, pcxtest::field::bytes_per_line, 81); }),
       kind("1 bits per pixel, 4 planes, 640x200"), -5},
      {"planar plane of 100 bytes", with_header(pcxtest::planar_picture(200),
                                                [](Picture& p) {
                                                  // Three planes of 100 bytes make a line of 300, less
                                                  // than the 320 that four planes of 80 take. The case
                                                  // therefore fails on the size of one plane, since
                                                  // 640 pixels fill only 80 bytes.
                                                  p.header[pcxtest::field::planes] = 3;
                                                  pcxtest::put16(p.header, pcxtest::field::bytes_per_line, 100);
                                                }),
       kind("1 bits per pixel, 3 planes, 640x200"), -5},
      {"320-wide line of 321 bytes", with_header(pcxtest::chunky_picture(),
                                                 [](Picture& p) { pcxtest::put16(p.header, pcxtest::field::bytes_per_line, 321); }),
       kind("8 bits per pixel, 1 planes, 320x200"), -5},
      {"255 planes of 255 bytes", with_header(pcxtest::planar_picture(200),
                                              [](Picture& p) {
                                                // The line would be 255 * 255 = 65,025 bytes. As a
                                                // signed 16-bit number that is -511, which would
                                                // slip below a plain upper limit.
                                                p.header[pcxtest::field::planes] = 255;
                                                pcxtest::put16(p.header, pcxtest::field::bytes_per_line, 255);
                                              }),
       kind("1 bits per pixel, 255 planes, 640x200"), -5},
  };
  for (const Failure& f : cases) {
    SCOPED_TRACE(f.what);
    const std::string name = file("BAD.PCX", f.bytes);
    const int descriptors = pcxtest::open_descriptors();
    const std::uint32_t memory = console::free_memory();
    std::uint8_t sentinel = 0;
    // A pointer to a local byte shows whether the reader stores anything at all: here it must stay
    // unchanged, whereas the raw image reader stores null on failure.
    std::uint8_t* buffer = &sentinel;
    std::int16_t code = 0;
    EXPECT_EQ(read_to_buffer(name, &buffer, &code), f.message);
    EXPECT_EQ(code, f.code);
    EXPECT_EQ(buffer, &sentinel) << "nothing is stored on failure";
    EXPECT_EQ(pcxtest::open_descriptors(), descriptors) << "the file is closed";
    EXPECT_EQ(console::free_memory(), memory) << "no buffer is left behind";
  }
}

TEST_F(PcxRead, MissingFileIsNotFoundUnderItsExtendedName) {
  std::uint8_t* buffer = nullptr;
  std::int16_t code = 0;
  const std::string base = (dir_ / "NOPIC").string();
  // The message names the file that was looked for: a name without a dot gets the lower-case
  // extension, while a dotted one is shown as given.
  EXPECT_EQ(read_to_buffer(base, &buffer, &code), "PCX file: " + base + ".pcx not found\n");
  EXPECT_EQ(code, -2);
  const std::string dotted = (dir_ / "NOPIC.PCX").string();
  EXPECT_EQ(read_to_buffer(dotted, &buffer, &code), "PCX file: " + dotted + " not found\n");
  EXPECT_EQ(code, -2);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(PcxRead, ShortMemoryForTheBufferIsReported) {
  const std::string name = file("PIC.PCX", pcxtest::pcx_file(pcxtest::planar_picture(480)));
  // Leave one byte less than the 640 x 480 buffer needs.
  void* hog = console::alloc_zeroed(console::free_memory() - (640 * 480 - 1), 1);
  ASSERT_NE(hog, nullptr);
  // The buffer's size depends on the header, so the file is already open when memory runs short,
  // and this failure has to close it.
  const int descriptors = pcxtest::open_descriptors();
  std::uint8_t* buffer = nullptr;
  std::int16_t code = 0;
  EXPECT_EQ(read_to_buffer(name, &buffer, &code), "Error Not enough memory for PCX buffer\n");
  EXPECT_EQ(code, -11);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(pcxtest::open_descriptors(), descriptors);
  // Gives the memory back, since later tests in the same process allocate from it too.
  console::release(hog);
}

// Reads a file that must succeed and returns its buffer as bytes.
Bytes read_pixels(const std::string& name) {
  std::uint8_t* buffer = nullptr;
  std::int16_t code = 1;
  const std::string said = read_to_buffer(name, &buffer, &code);
  EXPECT_EQ(said, "");
  EXPECT_EQ(code, 0);
  // The expectations above do not end the function, so a failed read returns here with no bytes
  // instead of copying from a null pointer.
  if (code != 0 || buffer == nullptr) return {};
  // The size comes from the globals that the read has just set, so nothing may read another
  // picture before this copy.
  Bytes out(buffer, buffer + std::uint32_t{IMAGEWIDTH} * IMAGEHEIGHT);
  console::release(buffer);
  return out;
}

TEST_F(PcxRead, FieldsThatAreNotCheckedDoNotChangeTheDecoding) {
  struct Case {
    const char* what;
    void (*change)(Picture&);
  };
  const Case cases[] = {
      {"ENCODE 0", [](Picture& p) { p.header[pcxtest::field::encode] = 0; }},
      {"VERSION 0", [](Picture& p) { p.header[pcxtest::field::version] = 0; }},
      {"BITPERPIX 3", [](Picture& p) { p.header[pcxtest::field::bits_per_pixel] = 3; }},
      {"VMODE 19, HRES and VRES 0", [](Picture& p) {
         p.header[pcxtest::field::vmode] = 19;
         pcxtest::put16(p.header, pcxtest::field::hres, 0);
         pcxtest::put16(p.header, pcxtest::field::vres, 0);
       }},
  };
  for (const Case& c : cases) {
    // The loop variable is a copy because each change writes to the header; every case therefore
    // starts from an unchanged picture. Both widths are tried, since the 320-wide and the planar
    // lines are decoded by different rules.
    for (Picture p : {pcxtest::chunky_picture(), pcxtest::planar_picture(350)}) {
      SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(p.width));
      c.change(p);
      EXPECT_EQ(read_pixels(file("PIC.PCX", pcxtest::pcx_file(p))), p.pixels);
    }
  }
}

TEST_F(PcxRead, A320WideFileIsAlways200Lines) {
  // Taken literally, these values would mean heights of 1, 199, 201, 480 and 65,536, the last of
  // which does not even fit 16 bits.
  const std::uint16_t y2_values[] = {0, 198, 200, 479, 65535};
  for (std::uint16_t y2 : y2_values) {
    SCOPED_TRACE("Y2 " + std::to_string(y2));
    Picture p = pcxtest::chunky_picture();
    pcxtest::put16(p.header, pcxtest::field::y2, y2);
    EXPECT_EQ(read_pixels(file("PIC.PCX", pcxtest::pcx_file(p))), p.pixels);
    EXPECT_EQ(IMAGEWIDTH, 320);
    EXPECT_EQ(IMAGEHEIGHT, 200);
  }
}

// Without a complete, marked 256-colour palette a 320-wide file installs its
// header palette into registers 0 to 15, in the 256-colour mode.
TEST_F(PcxRead, MissingOrDamagedColourTableFallsBackToTheHeaderPalette) {
  struct Case {
    const char* what;
    void (*change)(Picture&);
  };
  // The three cases leave no table at all, a marker with 767 colour bytes, and a full-length table
  // with a wrong marker. The picture data is whole in each, so the read itself must still succeed.
  const Case cases[] = {
      {"file ends after its last line", [](Picture& p) { p.palette256.clear(); }},
      {"table one byte short", [](Picture& p) { p.palette256.pop_back(); }},
      {"marker 11", [](Picture& p) { p.palette256[0] = 11; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p = pcxtest::chunky_picture();
    c.change(p);
    std::uint8_t* buffer = nullptr;
    std::int16_t code = 1;
    read_to_buffer(file("PIC.PCX", pcxtest::pcx_file(p)), &buffer, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(Bytes(buffer, buffer + p.pixels.size()), p.pixels);

    // The registers above 15 keep what the mode set gave them.
    SET256COLORMODE();
    const std::vector<std::uint8_t> defaults = dac_registers();
    DISPLAYIMAGEINBUF(buffer, 1, 0);
    const std::vector<std::uint8_t> dac = dac_registers();
    EXPECT_EQ(std::vector<std::uint8_t>(dac.begin(), dac.begin() + 48),
              dac_values(p.header.data() + pcxtest::field::palette, 48));
    // Offset 48 is register 16, the first one the header palette does not reach.
    EXPECT_EQ(std::vector<std::uint8_t>(dac.begin() + 48, dac.end()),
              std::vector<std::uint8_t>(defaults.begin() + 48, defaults.end()));
    console::release(buffer);
    restorecrtmode();
  }
}

TEST_F(PcxRead, Version3FileIsDrawnWithThePaletteTheDisplayHas) {
  for (Picture p : {pcxtest::chunky_picture(), pcxtest::planar_picture(200)}) {
    SCOPED_TRACE("width " + std::to_string(p.width));
    // In the PCX format, version 3 marks a file without palette information, so the colour bytes
    // it carries are not to be used.
    p.header[pcxtest::field::version] = 3;
    std::uint8_t* buffer = nullptr;
    std::int16_t code = 1;
    read_to_buffer(file("PIC.PCX", pcxtest::pcx_file(p)), &buffer, &code);
    ASSERT_EQ(code, 0);

    INITGRAPHICS();
    // The display call is asked to set a mode as well. Entering the same mode first makes the
    // registers saved below the ones that mode brings, so a difference afterwards can only come
    // from a palette being installed.
    if (p.width == 320) SET256COLORMODE(); else setgraphmode(0);
    // Both palettes start zeroed, so bytes that getpalette does not write compare equal in the
    // memcmp below.
    PALETTETYPE palette_before{};
    getpalette(&palette_before);
    const std::vector<std::uint8_t> before = dac_registers();
    DISPLAYIMAGEINBUF(buffer, 1, 0);
    EXPECT_EQ(dac_registers(), before);
    PALETTETYPE palette_after{};
    getpalette(&palette_after);
    EXPECT_EQ(0, std::memcmp(&palette_before, &palette_after, sizeof palette_after));
    // With nothing to install, the call still reports success and must leave the registers alone.
    EXPECT_EQ(INSTALLPCXFILEPALETTE(), 0);
    EXPECT_EQ(dac_registers(), before);
    // The bottom right pixel, index 63,999 in the 320-wide picture, stands for the drawing having
    // covered the whole picture.
    const bool drawn = p.width == 320 ? GETPIXEL256(319, 199) == p.pixels[199 * 320 + 319]
                                      : getpixel(639, 199) == p.pixels[199 * 640 + 639];
    EXPECT_TRUE(drawn);
    console::release(buffer);
    restorecrtmode();
  }
}

TEST_F(PcxRead, DrawingWithoutSetModeKeepsModeAndPalette) {
  const Picture p = pcxtest::chunky_picture();
  std::uint8_t* buffer = nullptr;
  std::int16_t code = 1;
  read_to_buffer(file("PIC.PCX", pcxtest::pcx_file(p)), &buffer, &code);
  ASSERT_EQ(code, 0);
  INITGRAPHICS();
  SET256COLORMODE();
  // The gray palette replaces the registers the mode brought, so a second mode set inside the
  // display call would show as a change, even though the mode number stayed the same.
  LOADGRAY64PALETTE();
  const std::vector<std::uint8_t> before = dac_registers();
  DISPLAYIMAGEINBUF(buffer, 0, 0);
  EXPECT_EQ(bios::get_video_mode(), bios::MODE_VGA256);
  EXPECT_EQ(dac_registers(), before);
  std::size_t wrong = 0;
  for (std::uint16_t y = 0; y < 200; ++y) {
    for (std::uint16_t x = 0; x < 320; ++x) wrong += GETPIXEL256(x, y) != p.pixels[y * 320 + x];
  }
  EXPECT_EQ(wrong, 0u);
  console::release(buffer);
  restorecrtmode();
}

// Colour numbers of a planar line by the format's rule, for planes below 8.
Bytes colour_numbers(const Bytes& line, int planes, int bpl) {
  // Starting from zeros matters when the planes are narrow: pixels from 8 * bpl on get no bits and
  // must stay colour 0.
  Bytes out(640, 0);
  for (int x = 0; x < 8 * bpl && x < 640; ++x) {
    // A colour number is one byte, so a ninth plane has no bit to set.
    for (int k = 0; k < planes && k < 8; ++k) {
      // The leftmost pixel is the highest bit. Pixel 10 is bit 5 of byte 1 in its plane, and plane
      // 2 adds 4 to the colour number.
      if ((line[k * bpl + x / 8] >> (7 - x % 8)) & 1) out[x] = static_cast<std::uint8_t>(out[x] | (1 << k));
    }
  }
  return out;
}

TEST_F(PcxRead, UnusualPlaneGeometryDecodesByTheRule) {
  struct Case {
    int planes, bpl;
  };
  // Ten planes of 32 bytes fill a 320-byte line, of which the last two planes must be read but not
  // shown. No planes, or planes of no bytes, give a file that ends after its header and still
  // reads as 200 rows of zeros. Three planes of 7 bytes colour only the first 56 pixels.
  const Case cases[] = {{1, 80}, {2, 80}, {8, 40}, {10, 32}, {0, 80}, {4, 0}, {3, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.planes) + " planes of " + std::to_string(c.bpl));
    Picture p = pcxtest::planar_picture(200);
    p.header[pcxtest::field::planes] = static_cast<std::uint8_t>(c.planes);
    pcxtest::put16(p.header, pcxtest::field::bytes_per_line, static_cast<std::uint16_t>(c.bpl));
    // The file is put together by hand, because its lines come from the pattern below and not from
    // the picture's pixels.
    Bytes file_bytes(p.header.begin(), p.header.end());
    Bytes expected;
    for (int y = 0; y < 200; ++y) {
      Bytes line(static_cast<std::size_t>(c.planes * c.bpl));
      // The 7 * y term makes the rows differ, so a line that is repeated or skipped shows in the
      // comparison.
      for (std::size_t i = 0; i < line.size(); ++i) line[i] = static_cast<std::uint8_t>(i * 29 + y * 7);
      const Bytes code = pcxtest::encode_line(line.data(), line.size());
      file_bytes.insert(file_bytes.end(), code.begin(), code.end());
      const Bytes row = colour_numbers(line, c.planes, c.bpl);
      expected.insert(expected.end(), row.begin(), row.end());
    }
    EXPECT_EQ(read_pixels(file("ODD.PCX", file_bytes)), expected);
  }
}

TEST_F(PcxRead, Short320WideLinesLeaveTheRestOfTheRowZero) {
  // A full picture first, so that its lines are what a stale buffer would show.
  const Picture full = pcxtest::chunky_picture();
  EXPECT_EQ(read_pixels(file("FULL.PCX", pcxtest::pcx_file(full))), full.pixels);

  Picture p = pcxtest::chunky_picture();
  pcxtest::put16(p.header, pcxtest::field::bytes_per_line, 100);
  // Zeros are expected in columns 100 to 319 of each row, as the file carries only 100 bytes per
  // line.
  Bytes expected(320 * 200, 0);
  for (int y = 0; y < 200; ++y) {
    std::memcpy(&expected[y * 320], &p.pixels[y * 320], 100);
  }
  EXPECT_EQ(read_pixels(file("SHORT.PCX", pcxtest::pcx_file(p))), expected);
}

// Lines of 4 planes of 40 bytes (160 bytes) coded by hand.
Bytes short_line_file(const Bytes& line_code) {
  Picture p = pcxtest::planar_picture(200);
  pcxtest::put16(p.header, pcxtest::field::bytes_per_line, 40);
  Bytes out(p.header.begin(), p.header.end());
  for (int y = 0; y < 200; ++y) out.insert(out.end(), line_code.begin(), line_code.end());
  return out;
}

TEST_F(PcxRead, RunCodesAtTheirEdges) {
  // A count byte holds at most 63, so two full runs cover 126 bytes of 0x11. The remaining 34 are
  // 0x22, coded by 0xE2, which is 0xC0 + 34.
  Bytes plain(160, 0x11);
  for (int i = 126; i < 160; ++i) plain[i] = 0x22;
  Bytes expected_row = colour_numbers(plain, 4, 40);
  Bytes expected;
  for (int y = 0; y < 200; ++y) expected.insert(expected.end(), expected_row.begin(), expected_row.end());

  struct Case {
    const char* what;
    Bytes code;
  };
  // Each code must give the same 160 bytes. A zero count still uses up its data byte: of 0xC0
  // 0xC0, the second is data and not a new count. In the last case 1 + 1 + 61 + 63 make the 126
  // bytes of 0x11, and the 0x11 after the first run is a plain byte standing for itself.
  const Case cases[] = {
      {"runs that end on the line's end", {0xFF, 0x11, 0xFF, 0x11, 0xE2, 0x22}},
      // 189 bytes for a 160-byte line: 29 bytes of 0x22 are dropped and the
      // next line starts with the next count byte.
      {"a run past the line's end", {0xFF, 0x11, 0xFF, 0x11, 0xFF, 0x22}},
      {"count bytes 0xC0 produce nothing", {0xC0, 0x55, 0xFF, 0x11, 0xC0, 0xC0, 0xFF, 0x11, 0xE2, 0x22}},
      {"single bytes and count 1", {0xC1, 0x11, 0x11, 0xFD, 0x11, 0xFF, 0x11, 0xE2, 0x22}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(read_pixels(file("RUNS.PCX", short_line_file(c.code))), expected);
  }
}

TEST_F(PcxRead, RunPastTheLineBufferIsCorrupt) {
  // 320-byte lines: five runs of 63 then a last run of 5 fill the line
  // exactly; a last run of 6 would pass the 320-byte line buffer.
  auto line_file = [](std::uint8_t last) {
    Picture p = pcxtest::chunky_picture();
    Bytes out(p.header.begin(), p.header.end());
    for (int y = 0; y < 200; ++y) {
      // Five runs give 315 bytes, so a last count of 5 ends at 320 and a count of 6 at 321. Unlike
      // the overlong run in RunCodesAtTheirEdges, whose 189 bytes still fit the buffer, this one
      // cannot just be dropped at the line's end.
      for (int i = 0; i < 5; ++i) out.insert(out.end(), {0xFF, 0x07});
      out.insert(out.end(), {last, 0x07});
    }
    return out;
  };
  EXPECT_EQ(read_pixels(file("FULL.PCX", line_file(0xC5))), Bytes(320 * 200, 0x07));

  std::uint8_t* buffer = nullptr;
  std::int16_t code = 0;
  EXPECT_EQ(read_to_buffer(file("OVER.PCX", line_file(0xC6)), &buffer, &code),
            "Error Scanline corrupt in PCX file\n");
  EXPECT_EQ(code, -5);
  EXPECT_EQ(buffer, nullptr);
}

TEST_F(PcxRead, HeaderWithMarkerPassesWhateverElseItHolds) {
  Bytes header(128);
  // As 151 is odd, the 128 bytes are all different, so a field copied to the wrong place is
  // noticed.
  for (std::size_t i = 0; i < header.size(); ++i) header[i] = static_cast<std::uint8_t>(i * 151 + 7);
  header[0] = 10;
  const std::string name = file("ODD.PCX", header);
  testing::internal::CaptureStdout();
  EXPECT_EQ(READPCXFILEHDR(name.c_str(), 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // The header is kept byte for byte as it stands in the file, so the structure must have no
  // padding within these 128 bytes.
  EXPECT_EQ(0, std::memcmp(&PCXDATA, header.data(), 128));
  ASSERT_NE(PCXFILE, nullptr);
  EXPECT_EQ(std::ftell(PCXFILE), 128) << "the file is left right after the header";
  // After a successful header read the file stays open in the global, and the caller has to close
  // it. Setting the global to null keeps later code from using the closed file.
  std::fclose(PCXFILE);
  PCXFILE = nullptr;
}

TEST_F(PcxRead, NameRuleAppendsPcxOnlyToNamesWithoutADot) {
  const fs::path old = fs::current_path();
  // Relative names keep the length and the dots under test exact, without the scratch folder's
  // path in front. The folder belongs to the whole process, so it is put back at the end.
  fs::current_path(dir_.path());
  const Picture p = pcxtest::planar_picture(200);
  const Bytes bytes = pcxtest::pcx_file(p);

  pcxtest::write_file("PIC.pcx", bytes);
  EXPECT_EQ(read_pixels("PIC"), p.pixels);

  // A dot in a directory part counts: the name is opened as it stands.
  fs::create_directory("SUB.DIR");
  pcxtest::write_file("SUB.DIR/PIC", bytes);
  // This decoy holds a single byte: a rule that looked for the dot only in the last part of the
  // name would open it and fail.
  pcxtest::write_file("SUB.DIR/PIC.pcx", Bytes{0});
  EXPECT_EQ(read_pixels("SUB.DIR/PIC"), p.pixels);

  // 75 characters and ".pcx" fill the 80-byte name; one more is refused even
  // though such a file exists.
  const std::string longest(75, 'L');
  pcxtest::write_file(longest + ".pcx", bytes);
  EXPECT_EQ(read_pixels(longest), p.pixels);
  const std::string too_long(76, 'L');
  pcxtest::write_file(too_long + ".pcx", bytes);
  std::uint8_t* buffer = nullptr;
  std::int16_t code = 0;
  // The name is reported as given, without the extension, and with the same code as a file that is
  // not found.
  EXPECT_EQ(read_to_buffer(too_long, &buffer, &code), "PCX file name too long: " + too_long + "\n");
  EXPECT_EQ(code, -2);
  EXPECT_EQ(buffer, nullptr);
  // Leaves the scratch folder before the fixture, which owns it, is destroyed.
  fs::current_path(old);
}

}  // namespace
