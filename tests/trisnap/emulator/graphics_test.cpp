// The graphics library on an adapter of its own: opening with detection,
// result codes and texts, the 16-colour modes, the palette and pixels.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "emulator/graphics_library.h"
#include "support/video_rig.h"

namespace emulator {
namespace {

// Drives the graphics library through opening, mode changes, palette loads and pixel access, and
// checks the effects on the emulated adapter as well as in the library's own answers. The rig puts
// the library on top of a video BIOS and adapter that belong to the same rig, so a test can change
// the mode or the video memory without going through the library. The member order matters: video
// must exist before the two references bind to it, and bios must be bound before the library is
// constructed from it. Tests that draw call open() first, which registers the driver and then lets
// init detect the adapter.
struct Rig {
  explicit Rig(bool adapter_present = true) : library(bios, adapter_present) {}

  testing_support::VideoRig video;
  VgaAdapter& vga = video.vga;
  VideoBios& bios = video.bios;
  GraphicsLibrary library;

  // Registers the driver and opens with detection, as the program does.
  void open() {
    library.register_driver(egavga_driver);
    std::int16_t driver = 0, mode = 0;
    library.init(&driver, &mode, "");
    ASSERT_EQ(library.result(), GRAPHICS_OK);
  }
};

// init takes driver and mode by pointer and writes both back. On failure the driver variable
// receives the error code, while the mode shows how far opening got: with no driver registered it
// is already 2, because detection had chosen the mode, but with no adapter it stays 0.
TEST(GraphicsInit, OutcomesOfOpening) {
  struct Case {
    const char* what;
    bool adapter;
    bool registered;
    std::int16_t driver, mode;
    int result;
    std::int16_t driver_after, mode_after;
  };
  const Case cases[] = {
      {"detected", true, true, 0, 0, GRAPHICS_OK, 9, 2},
      {"no adapter", false, true, 0, 0, GRAPHICS_NO_ADAPTER, GRAPHICS_NO_ADAPTER, 0},
      {"no driver registered", true, false, 0, 0, GRAPHICS_NO_DRIVER, GRAPHICS_NO_DRIVER, 2},
      {"driver asked by number", true, true, 9, 1, GRAPHICS_OK, 9, 1},
      {"unknown driver number", true, true, 4, 0, GRAPHICS_BAD_DRIVER, GRAPHICS_BAD_DRIVER, 0},
      {"mode out of range", true, true, 9, 3, GRAPHICS_BAD_MODE, GRAPHICS_BAD_MODE, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.adapter);
    if (c.registered) {
      EXPECT_EQ(rig.library.register_driver(egavga_driver), 9);
    }
    std::int16_t driver = c.driver, mode = c.mode;
    rig.library.init(&driver, &mode, "");
    EXPECT_EQ(rig.library.result(), c.result);
    // result() hands out the stored code once and goes back to GRAPHICS_OK, so a caller that needs
    // the code twice must keep a copy.
    EXPECT_EQ(rig.library.result(), GRAPHICS_OK) << "reading the result resets it";
    EXPECT_EQ(driver, c.driver_after);
    EXPECT_EQ(mode, c.mode_after);
    EXPECT_EQ(rig.library.is_open(), c.result == GRAPHICS_OK);
    EXPECT_EQ(rig.vga.graphics(), c.result == GRAPHICS_OK);
  }
}

// The refusal is reported twice, as the return value and as the pending result code.
TEST(GraphicsInit, AnUnknownDriverRecordIsRefused) {
  Rig rig;
  const graphics_driver other = {"EGAVGA", 3};
  EXPECT_EQ(rig.library.register_driver(other), GRAPHICS_BAD_DRIVER);
  EXPECT_EQ(rig.library.result(), GRAPHICS_BAD_DRIVER);
}

TEST(GraphicsInit, EveryResultCodeHasItsOwnText) {
  const int codes[] = {GRAPHICS_OK,         GRAPHICS_NOT_OPEN,   GRAPHICS_NO_ADAPTER,
                       GRAPHICS_NO_DRIVER,  GRAPHICS_BAD_DRIVER, GRAPHICS_BAD_MODE, -99};
  // A set drops duplicates, so its size equals the number of codes only if no two share a text.
  // The code -99 stands for an unknown value, which must get a text of its own too.
  std::set<std::string> texts;
  for (int code : codes) {
    std::string text = GraphicsLibrary::error_text(code);
    EXPECT_FALSE(text.empty());
    EXPECT_NE(text.back(), '.') << "the caller adds the full stop";
    texts.insert(text);
  }
  EXPECT_EQ(texts.size(), std::size(codes));
  EXPECT_EQ(std::string(GraphicsLibrary::error_text(GRAPHICS_NO_ADAPTER)),
            "no EGA or VGA graphics adapter found");
}

TEST(GraphicsModes, SetModeGivesTheScreenWithTheDefaultPalette) {
  struct Case {
    int mode, height;
  };
  const Case cases[] = {{0, 200}, {1, 350}, {2, 480}};
  Rig rig;
  rig.open();
  for (const Case& c : cases) {
    // Each round first dirties the screen and loads the palette with entry i = i, so that the
    // checks after set_mode can tell a reset from leftovers: entry 6 must go from 6 back to 20,
    // and entry 15 from 15 back to 63.
    rig.library.put_pixel(3, 3, 9);
    PALETTETYPE gray = {16, {}};
    for (int i = 0; i < 16; ++i) gray.COLORS[i] = static_cast<std::int8_t>(i);
    rig.library.set_all_palette(&gray);

    rig.library.set_mode(c.mode);
    EXPECT_EQ(rig.library.result(), GRAPHICS_OK);
    EXPECT_EQ(rig.vga.width(), 640);
    EXPECT_EQ(rig.vga.height(), c.height);
    EXPECT_EQ(rig.library.get_pixel(3, 3), 0u) << "the new screen is cleared";
    PALETTETYPE p{};
    rig.library.get_palette(&p);
    EXPECT_EQ(p.SIZE, 16);
    EXPECT_EQ(p.COLORS[6], 20);
    EXPECT_EQ(p.COLORS[15], 63);
    EXPECT_EQ(rig.vga.palette_entry(15), 63);
  }
}

TEST(GraphicsModes, AModeOutsideTheDriverIsRefusedAndTheScreenKept) {
  Rig rig;
  rig.open();
  rig.library.set_mode(0);
  rig.library.put_pixel(1, 1, 4);
  // The valid modes are 0 to 2, so -1 and 3 are the nearest values outside. The height of 200 and
  // the pixel of colour 4 show that a refused call touches neither mode nor memory.
  for (int bad : {-1, 3, 19}) {
    rig.library.set_mode(bad);
    EXPECT_EQ(rig.library.result(), GRAPHICS_BAD_MODE);
    EXPECT_EQ(rig.vga.height(), 200);
    EXPECT_EQ(rig.library.get_pixel(1, 1), 4u);
  }
}

TEST(GraphicsModes, RestoreKeepsTheLibraryOpenAndCloseReturnsToText) {
  Rig rig;
  rig.library.close();   // harmless before opening
  EXPECT_EQ(rig.library.result(), GRAPHICS_OK);
  rig.open();
  EXPECT_TRUE(rig.vga.graphics());
  rig.library.restore_text_mode();
  EXPECT_EQ(rig.vga.mode(), VideoMode::text);
  EXPECT_EQ(rig.bios.mode(), bios::MODE_TEXT);
  // set_mode works here without another init, which shows that restore_text_mode left the library
  // open. After close() the same call gives GRAPHICS_NOT_OPEN.
  rig.library.set_mode(2);
  EXPECT_EQ(rig.library.result(), GRAPHICS_OK);
  EXPECT_EQ(rig.vga.height(), 480);
  // The mode is changed through the BIOS, not the library, so restore_text_mode has to cope with a
  // mode the library did not set.
  rig.bios.set_mode(bios::MODE_VGA256);
  rig.library.restore_text_mode();
  EXPECT_EQ(rig.vga.mode(), VideoMode::text) << "also from the BIOS's 256-colour mode";
  rig.library.set_mode(0);
  rig.library.close();
  EXPECT_FALSE(rig.library.is_open());
  EXPECT_EQ(rig.vga.mode(), VideoMode::text);
  rig.library.set_mode(0);
  EXPECT_EQ(rig.library.result(), GRAPHICS_NOT_OPEN);
  EXPECT_EQ(rig.vga.mode(), VideoMode::text);
}

TEST(GraphicsPalette, SetAllPaletteChoosesTheRegisterEachColourShows) {
  Rig rig;
  rig.open();
  PALETTETYPE p = {16, {}};
  for (int i = 0; i < 16; ++i) p.COLORS[i] = static_cast<std::int8_t>(i);
  p.COLORS[3] = -1;   // left as it is
  // Only the low six bits count: 0x45 & 0x3F = 5.
  p.COLORS[4] = 0x45;
  rig.library.set_all_palette(&p);
  EXPECT_EQ(rig.library.result(), GRAPHICS_OK);
  EXPECT_EQ(rig.vga.palette_entry(7), 7);
  EXPECT_EQ(rig.vga.palette_entry(15), 15);
  EXPECT_EQ(rig.vga.palette_entry(3), 3) << "the default entry 3 stays";
  EXPECT_EQ(rig.vga.palette_entry(4), 5) << "six bits of a register number";
  PALETTETYPE back{};
  rig.library.get_palette(&back);
  EXPECT_EQ(back.COLORS[7], 7);
  EXPECT_EQ(back.COLORS[4], 5);

  // Four values are given but SIZE is 2, so only entries 0 and 1 become 9. Entry 2 keeps the 2
  // from the previous call.
  PALETTETYPE shorter = {2, {9, 9, 9, 9}};
  rig.library.set_all_palette(&shorter);
  EXPECT_EQ(rig.vga.palette_entry(1), 9);
  EXPECT_EQ(rig.vga.palette_entry(2), 2) << "entries past SIZE are not set";
}

TEST(GraphicsPixels, PixelsRoundTripInsideTheScreenOnly) {
  Rig rig;
  rig.open();   // 640x480
  rig.library.put_pixel(639, 479, 15);
  rig.library.put_pixel(0, 0, 0x1A);
  EXPECT_EQ(rig.library.get_pixel(639, 479), 15u);
  EXPECT_EQ(rig.library.get_pixel(0, 0), 10u) << "colour numbers keep 4 bits";
  const int outside[][2] = {{640, 0}, {0, 480}, {-1, 5}, {5, -1}, {100000, 100000}};
  for (const auto& xy : outside) {
    rig.library.put_pixel(xy[0], xy[1], 7);
    EXPECT_EQ(rig.library.get_pixel(xy[0], xy[1]), 0u);
  }
  rig.library.set_mode(0);
  rig.library.put_pixel(10, 300, 7);   // inside 640x480, outside 640x200
  // Video memory is read directly because get_pixel answers 0 for a point off the screen, whether
  // or not something was written there.
  EXPECT_EQ(rig.vga.memory()[300 * 640 + 10], 0);

  rig.bios.set_mode(bios::MODE_VGA256);
  rig.library.put_pixel(1, 1, 7);
  EXPECT_EQ(rig.vga.memory()[641], 0) << "no 16-colour drawing in the 256-colour mode";
  // Had get_pixel read this byte and kept four bits, it would return 8 (200 is 0xC8), so the
  // expected 0 shows that it does not read in this mode.
  rig.vga.memory()[0] = 200;
  EXPECT_EQ(rig.library.get_pixel(0, 0), 0u);
}

}  // namespace
}  // namespace emulator
