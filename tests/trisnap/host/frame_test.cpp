// The adapter's screen turned into a frame in host colours.
#include <gtest/gtest.h>

#include "emulator/vga_adapter.h"
#include "host/frame.h"

namespace host {
namespace {

using emulator::VgaAdapter;
using emulator::VideoMode;

void write_rgb(VgaAdapter& vga, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  for (std::uint8_t c : {r, g, b}) vga.write(VgaAdapter::port_data, c);
}

TEST(VgaRender, The256ColourModeShowsEachByteThroughItsRegister) {
  VgaAdapter vga;
  vga.set_mode(VideoMode::vga256);
  vga.write(VgaAdapter::port_write_index, 200);
  write_rgb(vga, 63, 1, 33);
  // The offset is 63999, the last of the 320 * 200 = 64000 visible bytes, so the byte at 64000 is
  // the first one outside the frame.
  vga.memory()[199 * 320 + 319] = 200;   // the last pixel of the screen
  vga.memory()[64000] = 200;             // past the screen: not shown

  Frame frame;
  render(vga, frame);
  ASSERT_FALSE(frame.text);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  ASSERT_EQ(frame.rgb.size(), 320u * 200 * 3);
  const std::uint8_t* last = &frame.rgb[(199 * 320 + 319) * 3];
  EXPECT_EQ(last[0], 255);   // 63 -> (63 << 2) | (63 >> 4)
  EXPECT_EQ(last[1], 4);     // 1 -> 4
  EXPECT_EQ(last[2], 134);   // 33 -> 132 | 2
  // The neighbouring pixel still holds byte 0 and shows register 0, which is black here; only the
  // marked pixel takes the colour of register 200.
  EXPECT_EQ(frame.rgb[(199 * 320 + 318) * 3], 0);
}

TEST(VgaRender, The16ColourModesShowColourNumbersThroughThePalette) {
  VgaAdapter vga;
  vga.set_mode(VideoMode::ega640x350);
  vga.write(VgaAdapter::port_write_index, 42);
  write_rgb(vga, 10, 20, 30);
  // A colour number takes two steps to its colour: palette entry 5 names register 42, and that
  // register holds the components.
  vga.set_palette_entry(5, 42);
  vga.set_pixel16(639, 349, 5);
  vga.set_pixel16(0, 0, 0x15);   // colour numbers keep 4 bits
  EXPECT_EQ(vga.pixel16(0, 0), 5);

  Frame frame;
  render(vga, frame);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 350);
  const std::uint8_t* p = &frame.rgb[(349 * 640 + 639) * 3];
  // Six bits widen to eight as in the 256-colour mode: 10 gives 40 | 0, 20 gives 80 | 1 and 30
  // gives 120 | 1.
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[1], 81);
  EXPECT_EQ(p[2], 121);
  EXPECT_EQ(frame.rgb[0], 40);
}

TEST(VgaRender, TextModeGivesATextFrameWithoutPixels) {
  VgaAdapter vga;
  Frame frame;
  // Leftover bytes from an earlier use of the frame, which render has to drop in text mode.
  frame.rgb.assign(12, 9);
  render(vga, frame);
  EXPECT_TRUE(frame.text);
  EXPECT_TRUE(frame.rgb.empty());
}

}  // namespace
}  // namespace host
