// The video BIOS services on an adapter of their own, reached through its
// DAC ports on a bus.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "emulator/video_bios.h"
#include "support/video_rig.h"

namespace emulator {
namespace {

// Every test here builds its own VideoRig, so no mode, colour or memory contents carry over
// between tests. Calls go in through rig.bios and the outcome is checked on rig.vga, which catches
// a service that only remembers what it was told. Within this test one rig serves the whole table,
// so each mode after the first is set from the one before it.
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
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  for (const Case& c : cases) {
    bios.set_mode(c.number);
    EXPECT_EQ(bios.mode(), c.number);
    EXPECT_EQ(vga.mode(), c.mode);
  }
}

// The marker byte 9 in video memory shows that a refused number does not even clear the screen, as
// a valid mode set would.
TEST(VideoBiosModes, AnUnknownModeNumberChangesNothing) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  bios.set_mode(0x13);
  vga.memory()[5] = 9;
  bios.set_mode(0x6A);
  EXPECT_EQ(bios.mode(), 0x13);
  EXPECT_EQ(vga.mode(), VideoMode::vga256);
  EXPECT_EQ(vga.memory()[5], 9);
}

// Memory and register 15 are dirtied while mode 13h is already on, so setting the same mode again
// must still clear and reload.
TEST(VideoBiosModes, Mode13hClearsTheScreenAndLoadsDefaultColours) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  bios.set_mode(0x13);
  vga.memory()[100] = 1;
  bios.set_color_register(15, 1, 1, 1);
  bios.set_mode(0x13);
  EXPECT_EQ(vga.memory()[100], 0);
  EXPECT_EQ(vga.color_register(0), (Rgb6{0, 0, 0}));
  EXPECT_EQ(vga.color_register(15), (Rgb6{63, 63, 63}));
  EXPECT_EQ(vga.color_register(1), (Rgb6{0, 0, 42}));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vga.palette_entry(i), i);
}

TEST(VideoBiosModes, SixteenColourModesLoadTheStandardPalette) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  bios.set_mode(0x12);
  // A colour number passes through its palette entry to reach a colour register: colour 6 has
  // entry 20, so brown is looked up in register 20, not 6.
  const int expected[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) EXPECT_EQ(vga.palette_entry(i), expected[i]) << i;
  // Colour 6 (brown) and colour 15 (white) through their registers.
  EXPECT_EQ(vga.color_register(vga.palette_entry(6)), (Rgb6{42, 21, 0}));
  EXPECT_EQ(vga.color_register(vga.palette_entry(15)), (Rgb6{63, 63, 63}));
}

TEST(VideoBiosColours, OneRegisterRoundTripsWithSixBitsKept) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  // Components keep their low 6 bits: 64 (0x40) becomes 0 and 0xFF becomes 63, while 0x1C8 selects
  // register 0xC8.
  bios.set_color_register(0x1C8, 63, 64, 0xFF);   // register number: low 8 bits
  EXPECT_EQ(vga.color_register(0xC8), (Rgb6{63, 0, 63}));
  EXPECT_EQ(bios.read_color_register(0xC8), (Rgb6{63, 0, 63}));
  EXPECT_EQ(bios.read_color_register(0x2C8), (Rgb6{63, 0, 63}));
}

TEST(VideoBiosColours, BlocksRoundTrip) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  std::vector<std::uint8_t> table;
  // The bytes run from 0 to 47, all below 64, so the six-bit registers return them unchanged.
  // Register 100 + 15 takes the last three, 45 to 47.
  for (int i = 0; i < 16 * 3; ++i) table.push_back(static_cast<std::uint8_t>(i));
  bios.set_color_block(100, 16, table.data());
  EXPECT_EQ(vga.color_register(100), (Rgb6{0, 1, 2}));
  EXPECT_EQ(vga.color_register(115), (Rgb6{45, 46, 47}));

  // 0xEE does not fit in six bits, so a byte the read failed to fill cannot pass for a colour.
  std::vector<std::uint8_t> back(16 * 3, 0xEE);
  bios.read_color_block(100, 16, back.data());
  EXPECT_EQ(back, table);
}

TEST(VideoBiosColours, BlocksStopAtTheLastRegister) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  bios.set_mode(0x13);
  const Rgb6 register0 = vga.color_register(0);
  std::array<std::uint8_t, 30> table;
  table.fill(50);
  // Registers 250 to 255 are only six of the ten asked for, so 6 * 3 = 18 bytes of the table are
  // used.
  bios.set_color_block(250, 10, table.data());
  EXPECT_EQ(vga.color_register(255), (Rgb6{50, 50, 50}));
  EXPECT_EQ(vga.color_register(0), register0) << "no wrap into register 0";

  // One byte longer than ten registers need, so a write just past the full block would show as
  // well.
  std::array<std::uint8_t, 31> back;
  back.fill(0xEE);
  bios.read_color_block(250, 10, back.data());
  for (int i = 0; i < 18; ++i) EXPECT_EQ(back[i], 50) << i;
  for (int i = 18; i < 31; ++i) EXPECT_EQ(back[i], 0xEE) << "byte " << i << " written past register 255";

  // Block services do not reduce the first register to 8 bits as the single-register ones do: 256
  // is past the end, not register 0.
  bios.set_color_block(256, 1, table.data());   // nothing to set, nothing read
  bios.read_color_block(300, 1, back.data());
  EXPECT_EQ(back[0], 50);
}

TEST(VideoBiosPorts, ColourServicesUseTheDacPortsAndTakeBusTime) {
  testing_support::VideoRig rig;
  rig.bios.set_color_register(300, 1, 2, 3);   // register 300 is 44
  Rgb6 back = rig.bios.read_color_register(44);
  EXPECT_EQ(back, (Rgb6{1, 2, 3}));
  const std::uint8_t table[6] = {10, 11, 12, 13, 14, 15};
  rig.bios.set_color_block(254, 2, table);
  std::uint8_t block[6] = {};
  rig.bios.read_color_block(254, 2, block);

  // Holds the parts of a bus event that are compared. The times are left out and checked as a
  // total below.
  struct Access {
    BusEvent::Kind kind;
    std::uint16_t port;
    std::uint8_t value;
    bool operator==(const Access&) const = default;
  };
  constexpr auto in = BusEvent::Kind::in;
  constexpr auto out = BusEvent::Kind::out;
  // The index is written once per call, to 0x3C8 for writing or 0x3C7 for reading, and the DAC
  // moves on by itself after every three components. That makes 4 + 4 + 7 + 7 = 22 accesses.
  const std::vector<Access> expected = {
      {out, 0x3C8, 44}, {out, 0x3C9, 1}, {out, 0x3C9, 2}, {out, 0x3C9, 3},
      {out, 0x3C7, 44}, {in, 0x3C9, 1},  {in, 0x3C9, 2},  {in, 0x3C9, 3},
      {out, 0x3C8, 254}, {out, 0x3C9, 10}, {out, 0x3C9, 11}, {out, 0x3C9, 12},
      {out, 0x3C9, 13}, {out, 0x3C9, 14}, {out, 0x3C9, 15},
      {out, 0x3C7, 254}, {in, 0x3C9, 10}, {in, 0x3C9, 11}, {in, 0x3C9, 12},
      {in, 0x3C9, 13}, {in, 0x3C9, 14}, {in, 0x3C9, 15}};
  std::vector<Access> seen;
  for (const BusEvent& e : rig.trace.events()) seen.push_back({e.kind, e.port, e.value});
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(rig.clock.now_ns(), expected.size() * Bus::access_ns);

  // A mode set loads all 256 registers: the write index, then three
  // components each.
  rig.trace.clear();
  // The single 0 written to 0x3C8 shows one run from register 0, with 256 * 3 = 768 component
  // accesses. Clearing the trace keeps the earlier calls out of these counts.
  rig.bios.set_mode(0x13);
  EXPECT_EQ(rig.trace.writes_to(0x3C8), (std::vector<std::uint8_t>{0}));
  EXPECT_EQ(rig.trace.accesses_to(0x3C9), 768u);
}

}  // namespace
}  // namespace emulator
