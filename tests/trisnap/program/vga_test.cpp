// The VGA and VGAGRAPH modules on the machine's adapter, as the capture
// program uses them.
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "platform/graphics.h"
#include "platform/machine_binding.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

using emulator::Rgb6;

// Looked up through the binding at each call, so the tests read the adapter of whichever machine
// is bound at that moment.
emulator::VgaAdapter& machine_vga() { return platform::bound().machine().vga(); }

// The gray level a pixel byte shows, as its red component (all gray ramps
// have red = green = blue).
int shown_level(std::uint8_t value) {
  const emulator::VgaAdapter& vga = machine_vga();
  // In the 256-colour mode the byte picks the colour register directly; in the 16-colour modes it
  // first picks a palette entry, whose value is the register's number.
  Rgb6 c = vga.mode() == emulator::VideoMode::vga256 ? vga.color_register(value)
                                                     : vga.color_register(vga.palette_entry(value));
  EXPECT_EQ(c.red, c.green);
  EXPECT_EQ(c.red, c.blue);
  return c.red;
}

class VgaModule : public ::testing::Test {
 protected:
  // Each test starts in text mode with the library open, whatever mode the one before it left.
  void SetUp() override { INITGRAPHICS(); }
};

TEST_F(VgaModule, InitgraphicsLeavesTheTextModeWithTheLibraryOpen) {
  EXPECT_EQ(machine_vga().mode(), emulator::VideoMode::text);
  EXPECT_EQ(GETVIDEOMODE(), 0x03);
  setgraphmode(2);
  EXPECT_EQ(graphresult(), GRAPHICS_OK);
  EXPECT_EQ(machine_vga().height(), 480);
  INITGRAPHICS();   // again: closes first, opens again
  EXPECT_EQ(machine_vga().mode(), emulator::VideoMode::text);
}

TEST_F(VgaModule, TheGrayRampsRiseFromBlackToWhite) {
  EXPECT_EQ(GRAY16COLORPALETTE[0].RED, 0);
  EXPECT_EQ(GRAY16COLORPALETTE[15].RED, 63);
  EXPECT_EQ(GRAY64COLORPALETTE[0].RED, 0);
  EXPECT_EQ(GRAY64COLORPALETTE[63].RED, 63);
  for (int i = 1; i < 16; ++i) EXPECT_GT(GRAY16COLORPALETTE[i].RED, GRAY16COLORPALETTE[i - 1].RED);
  // Neighbouring entries of the 64-level ramp may be equal, so it need only not fall, while the
  // 16-level ramp must rise at every step.
  for (int i = 1; i < 64; ++i) EXPECT_GE(GRAY64COLORPALETTE[i].RED, GRAY64COLORPALETTE[i - 1].RED);
  for (int i = 64; i < 256; ++i) EXPECT_EQ(GRAY64COLORPALETTE[i].RED | GRAY64COLORPALETTE[i].BLUE, 0);
}

TEST_F(VgaModule, The256ColourModeWithThe64LevelRamp) {
  SET256COLORMODE();
  EXPECT_EQ(GETVIDEOMODE(), 0x13);
  EXPECT_EQ(machine_vga().mode(), emulator::VideoMode::vga256);
  // Read after the mode is set and before the ramp is loaded, so the comparison at the end shows
  // whether the load reached past register 63.
  const Rgb6 register64 = machine_vga().color_register(64);
  LOADGRAY64PALETTE();
  EXPECT_EQ(shown_level(0), 0);
  EXPECT_EQ(shown_level(63), 63);
  EXPECT_EQ(shown_level(24), 18);
  EXPECT_EQ(shown_level(7), 2);
  EXPECT_EQ(machine_vga().color_register(64), register64) << "registers from 64 on keep the mode's colours";
}

TEST_F(VgaModule, The16ColourModesWithThe16LevelPalette) {
  for (int mode : {0, 2}) {
    setgraphmode(mode);
    LOADGRAY16PALETTE();
    EXPECT_EQ(shown_level(15), 63);
    EXPECT_EQ(shown_level(7), 24);
    EXPECT_EQ(shown_level(0), 0);
    EXPECT_EQ(shown_level(12), 45);
    PALETTETYPE p{};
    getpalette(&p);
    // Each palette entry must name the register of its own number, so that pixel value 12 shows
    // register 12, where the ramp's level 45 is.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(p.COLORS[i], i);
  }
}

TEST_F(VgaModule, SingleColourRegistersUseTheLowBytes) {
  SET256COLORMODE();
  // The register number 0x105 is cut to 5 and the red 0x120 to 0x20, which is 32.
  SETACOLORREG(0x105, 0x120, 33, 0x3F);
  // Colour components end at 63, so a 99 left over would show that a component was not written.
  std::uint16_t r = 99, g = 99, b = 99;
  GETACOLORREG(5, &r, &g, &b);
  EXPECT_EQ(r, 32);
  EXPECT_EQ(g, 33);
  EXPECT_EQ(b, 63);
}

TEST_F(VgaModule, PixelsOfThe256ColourMode) {
  SET256COLORMODE();
  // Column 319 of row 199 is byte 199 * 320 + 319 = 63999, and 0x1C8 is cut to 0xC8, or 200. Read
  // as a signed byte that would be -56.
  PUTPIXEL256(319, 199, 0x1C8);
  EXPECT_EQ(machine_vga().memory()[63999], 0xC8) << "the last byte of the screen";
  EXPECT_EQ(GETPIXEL256(319, 199), 200) << "0 to 255, no sign extension";
  PUTPIXEL256(0, 0, 255);
  EXPECT_EQ(GETPIXEL256(0, 0), 255);
  PUTPIXEL256(110, 50, 7);
  EXPECT_EQ(machine_vga().memory()[50 * 320 + 110], 7);
}

TEST_F(VgaModule, PixelOffsetsWrapInsideTheVideoSegment) {
  SET256COLORMODE();
  PUTPIXEL256(0, 205, 9);   // 205 x 320 = 65,600, which is 64 in 16 bits
  EXPECT_EQ(GETPIXEL256(64, 0), 9);
  // 65535 * 320 + 65535 is 65215 in 16 bits: past the 64000 bytes of the screen but still inside
  // the segment, so the value can be read back.
  PUTPIXEL256(65535, 65535, 3);
  EXPECT_EQ(GETPIXEL256(65535, 65535), 3);
}

TEST(VgaModuleDeathTest, WithoutAnAdapterInitgraphicsEndsWith246) {
  // The statement runs in a child process, so the exit and the redirected output don't touch the
  // other tests. EXPECT_EXIT matches its pattern against standard error only, which is why
  // standard output is sent there before INITGRAPHICS writes its message.
  EXPECT_EXIT(
      {
        emulator::MachineConfig config;
        config.vga_present = false;
        emulator::Machine machine(config, std::make_unique<emulator::TestScene>());
        platform::MachineBinding bind(machine);
        dup2(STDERR_FILENO, STDOUT_FILENO);   // the message goes to standard output
        INITGRAPHICS();
      },
      ::testing::ExitedWithCode(246),
      "^Initgraph error: no EGA or VGA graphics adapter found\\.\n$");
}

}  // namespace
