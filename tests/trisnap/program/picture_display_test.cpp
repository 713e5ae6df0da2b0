// Drawing a captured picture: the column-major buffer onto the screen, in
// the 256-colour mode with the focus offsets and in the 16-colour modes with
// the level reduced to 16 steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture_display.h"
#include "platform/graphics.h"
#include "trisnap_state.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

// The colour of a pixel of the 256-colour screen.
std::uint16_t pixel_at(int x, int y) {
  return GETPIXEL256(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

// Samples run from 0 to 63, so 200 can't come from a drawn sample and marks a pixel the drawing
// left alone.
constexpr std::uint8_t untouched = 200;

void set_window(std::uint16_t first_line, std::uint16_t first_pixel, std::uint16_t last_line,
                std::uint16_t last_pixel) {
  REQ.FIRSTLINE = first_line;
  REQ.FIRSTPIXEL = first_pixel;
  REQ.LASTLINE = last_line;
  REQ.LASTPIXEL = last_pixel;
}

void enter_256_colors() {
  INITGRAPHICS();
  SET256COLORMODE();
  LOADGRAY64PALETTE();
  for (std::uint16_t y = 0; y < 200; ++y) {
    for (std::uint16_t x = 0; x < 320; ++x) PUTPIXEL256(x, y, untouched);
  }
}

// The height must fit the mode, 200 for mode 0 and 480 for mode 2. The fill colour 9 can also come
// from a sample (36 to 39), so it proves an undrawn pixel only where the sample is known to
// differ.
void enter_16_colors(int mode, int height) {
  INITGRAPHICS();
  setgraphmode(mode);
  LOADGRAY16PALETTE();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 640; ++x) putpixel(x, y, 9);
  }
}

// A sample for every byte of the buffer, all 64 levels.
std::vector<std::uint8_t> samples(std::size_t n) {
  std::vector<std::uint8_t> b(n);
  // Since 7 is odd, stepping by it reaches all 64 levels, but the pattern alone repeats every 64
  // bytes. With 480 rows, columns two apart would then be identical (7 * 960 = 105 * 64) and a
  // mix-up of them would pass; i / 97 shifts the pattern to prevent that.
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + i / 97) % 64);
  return b;
}

TEST(DisplayPictData1, FocusWindowLandsInTheCentre) {
  enter_256_colors();
  set_window(50, 110, 150, 210);
  // A window of 100 by 100 is centred on 320 by 200 at (320 - 100) / 2 = 110 and (200 - 100) / 2 =
  // 50.
  COLCENTEROFFSET = 110;
  ROWCENTEROFFSET = 50;
  const auto buffer = samples(100 * 100);
  DISPLAYPICTDATA1(buffer.data());

  EXPECT_EQ(GETPIXEL256(110, 50), buffer[0]);
  // One pixel to the right is one whole column of 100 samples further on in the buffer.
  EXPECT_EQ(GETPIXEL256(111, 50), buffer[100]);
  for (int col = 0; col < 100; ++col) {
    for (int row = 0; row < 100; ++row) {
      ASSERT_EQ(pixel_at(110 + col, 50 + row), buffer[100 * col + row]) << col << ", " << row;
    }
  }
  // Only the window was drawn.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (x >= 110 && x < 210 && y >= 50 && y < 150) continue;
      ASSERT_EQ(pixel_at(x, y), untouched) << x << ", " << y;
    }
  }
}

TEST(DisplayPictData1, WholePictureKeepsAllSixtyFourLevels) {
  enter_256_colors();
  set_window(0, 0, 200, 320);
  COLCENTEROFFSET = 0;
  ROWCENTEROFFSET = 0;
  auto buffer = samples(320 * 200);
  buffer[200 * 319 + 199] = 63;   // the last pixel, white
  DISPLAYPICTDATA1(buffer.data());
  for (int x = 0; x < 320; ++x) {
    for (int y = 0; y < 200; ++y) ASSERT_EQ(pixel_at(x, y), buffer[200 * x + y]) << x << ", " << y;
  }
  EXPECT_EQ(GETPIXEL256(319, 199), 63);
}

struct SixteenCase {
  const char* name;
  int mode;
  std::uint16_t last_line;
};

class DisplayPictData2 : public testing::TestWithParam<SixteenCase> {};

TEST_P(DisplayPictData2, ColumnsBecomeScreenColumnsInSixteenSteps) {
  const SixteenCase& c = GetParam();
  enter_16_colors(c.mode, c.last_line);
  set_window(0, 0, c.last_line, 640);
  // Offsets belong to the 256-colour drawing only.
  COLCENTEROFFSET = 110;
  ROWCENTEROFFSET = 50;
  auto buffer = samples(std::size_t{640} * c.last_line);
  // Both sides of a step's edge: 63 >> 2 is 15, 3 >> 2 is still 0 and 4 >> 2 is the first 1.
  buffer[0] = 63;
  buffer[1] = 3;
  buffer[2] = 4;
  DISPLAYPICTDATA2(buffer.data());
  EXPECT_EQ(getpixel(0, 0), 15u);
  EXPECT_EQ(getpixel(0, 1), 0u);
  EXPECT_EQ(getpixel(0, 2), 1u);
  for (int x = 0; x < 640; ++x) {
    for (int y = 0; y < c.last_line; ++y) {
      ASSERT_EQ(getpixel(x, y), buffer[std::size_t{c.last_line} * x + y] >> 2u) << x << ", " << y;
    }
  }
}

// The name becomes part of the test's name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Modes, DisplayPictData2,
    testing::Values(SixteenCase{"Mid640x200", 0, 200}, SixteenCase{"High640x480", 2, 480}),
    [](const testing::TestParamInfo<SixteenCase>& param) { return std::string(param.param.name); });

TEST(DisplayPictData, EmptyWindowDrawsNothing) {
  const auto buffer = samples(640);
  struct Window {
    // The first window has no columns (5 to 5), the second no rows (7 to 7).
    std::uint16_t first_line, first_pixel, last_line, last_pixel;
  } windows[] = {{0, 5, 200, 5}, {7, 0, 7, 320}};
  for (const Window& w : windows) {
    enter_256_colors();
    set_window(w.first_line, w.first_pixel, w.last_line, w.last_pixel);
    COLCENTEROFFSET = 0;
    ROWCENTEROFFSET = 0;
    DISPLAYPICTDATA1(buffer.data());
    // The first sample is 0, so one drawn in this corner would replace the 200 here, or the 9
    // below.
    EXPECT_EQ(GETPIXEL256(0, 0), untouched);

    enter_16_colors(0, 200);
    DISPLAYPICTDATA2(buffer.data());
    EXPECT_EQ(getpixel(0, 0), 9u);
  }
}

}  // namespace
