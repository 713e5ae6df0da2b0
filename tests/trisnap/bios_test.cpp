// The video BIOS services on an adapter of their own.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "platform/video_bios.h"

namespace platform {
namespace {

// The five modes run one after another on the same adapter, so each set_mode also has to leave the
// mode before it; the list ends with text to cover the way back from graphics.
TEST(VideoBiosModes, EachModeNumberGivesItsScreenAndIsReportedBack) {
  struct Case {
    std::uint8_t number;
    VideoMode mode;
  };
  const Case cases[] = {{0x13, VideoMode::vga256},
                        {0x0E, VideoMode::ega640x200},
                        {0x10, VideoMode::ega640x350},
                        {0x12, VideoMode::ega640x480},
                        {0x03, VideoMode::text}};
  VgaAdapter vga;
  VideoBios bios(vga);
  for (const Case& c : cases) {
    bios.set_mode(c.number);
    EXPECT_EQ(bios.mode(), c.number);
    EXPECT_EQ(vga.mode(), c.mode);
  }
}

TEST(VideoBiosModes, AnUnknownModeNumberChangesNothing) {
  VgaAdapter vga;
  VideoBios bios(vga);
  bios.set_mode(0x13);
  // A marker put straight into video memory: a known mode number clears the screen, so the 9
  // survives only if 0x6A is dropped before anything is touched.
  vga.memory()[5] = 9;
  bios.set_mode(0x6A);
  EXPECT_EQ(bios.mode(), 0x13);
  EXPECT_EQ(vga.mode(), VideoMode::vga256);
  EXPECT_EQ(vga.memory()[5], 9);
}

TEST(VideoBiosModes, Mode13hClearsTheScreenAndLoadsDefaultColours) {
  VgaAdapter vga;
  VideoBios bios(vga);
  bios.set_mode(0x13);
  vga.memory()[100] = 1;
  // The first mode set already loaded white here. Changing register 15, like the byte at 100, lets
  // the second set prove that it loads the colours again even when the mode stays the same.
  bios.set_color_register(15, 1, 1, 1);
  bios.set_mode(0x13);
  EXPECT_EQ(vga.memory()[100], 0);
  EXPECT_EQ(vga.color_register(0), (Rgb6{0, 0, 0}));
  EXPECT_EQ(vga.color_register(15), (Rgb6{63, 63, 63}));
  EXPECT_EQ(vga.color_register(1), (Rgb6{0, 0, 42}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vga.palette_entry(i), i);
}

TEST(VideoBiosModes, SixteenColourModesLoadTheStandardPalette) {
  VgaAdapter vga;
  VideoBios bios(vga);
  bios.set_mode(0x12);
  // Entry i holds the number of the colour register that colour i is shown through, not a colour.
  // Colour 6 goes through register 20 and colours 8 to 15 through 56 to 63, so a look at register
  // 6 would not find the brown.
  const int expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vga.palette_entry(i), expected[i]) << i;
  // Colour 6 (brown) and colour 15 (white) through their registers.
  EXPECT_EQ(vga.color_register(vga.palette_entry(6)), (Rgb6{42, 21, 0}));
  EXPECT_EQ(vga.color_register(vga.palette_entry(15)), (Rgb6{63, 63, 63}));
}

TEST(VideoBiosColours, OneRegisterRoundTripsWithSixBitsKept) {
  VgaAdapter vga;
  VideoBios bios(vga);
  // Each component keeps its low six bits: 64 becomes 0 and 0xFF becomes 63.
  bios.set_color_register(0x1C8, 63, 64, 0xFF);   // register number: low 8 bits
  EXPECT_EQ(vga.color_register(0xC8), (Rgb6{63, 0, 63}));
  EXPECT_EQ(bios.read_color_register(0xC8), (Rgb6{63, 0, 63}));
  EXPECT_EQ(bios.read_color_register(0x2C8), (Rgb6{63, 0, 63}));
}

TEST(VideoBiosColours, BlocksRoundTrip) {
  VgaAdapter vga;
  VideoBios bios(vga);
  std::vector<std::uint8_t> table;
  for (int i = 0; i < 16 * 3; ++i) table.push_back(static_cast<std::uint8_t>(i));
  bios.set_color_block(100, 16, table.data());
  EXPECT_EQ(vga.color_register(100), (Rgb6{0, 1, 2}));
  // Register 115 is the sixteenth of the block, so it gets bytes 45 to 47 of the table.
  EXPECT_EQ(vga.color_register(115), (Rgb6{45, 46, 47}));

  std::vector<std::uint8_t> back(16 * 3, 0xEE);
  bios.read_color_block(100, 16, back.data());
  EXPECT_EQ(back, table);
}

TEST(VideoBiosColours, BlocksStopAtTheLastRegister) {
  VgaAdapter vga;
  VideoBios bios(vga);
  bios.set_mode(0x13);
  const Rgb6 register0 = vga.color_register(0);
  std::array<std::uint8_t, 30> table;
  table.fill(50);
  // Only registers 250 to 255 exist, so six triples (18 of the 30 bytes) are used and the other
  // four are dropped.
  bios.set_color_block(250, 10, table.data());
  EXPECT_EQ(vga.color_register(255), (Rgb6{50, 50, 50}));
  EXPECT_EQ(vga.color_register(0), register0) << "no wrap into register 0";

  // One byte longer than the 10 * 3 asked for, so that a write just behind the whole block would
  // show too.
  std::array<std::uint8_t, 31> back;
  back.fill(0xEE);
  bios.read_color_block(250, 10, back.data());
  for (int i = 0; i < 18; ++i) EXPECT_EQ(back[i], 50) << i;
  for (int i = 18; i < 31; ++i) EXPECT_EQ(back[i], 0xEE) << "byte " << i << " written past register 255";

  bios.set_color_block(256, 1, table.data());   // nothing to set, nothing read
  bios.read_color_block(300, 1, back.data());
  // Still the value of the read before: a block's first register is not cut to its low 8 bits as
  // the number of a single register is, so 300 does not turn into 44.
  EXPECT_EQ(back[0], 50);
}

}  // namespace
}  // namespace platform
