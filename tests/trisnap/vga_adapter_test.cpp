// The emulated VGA adapter alone: the DAC's ports and component cycle, the
// palette, mode changes and the frames it renders.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vga_adapter.h"

namespace platform {
namespace {

constexpr std::uint16_t kReadIndex = VgaAdapter::kPortReadIndex;
constexpr std::uint16_t kWriteIndex = VgaAdapter::kPortWriteIndex;
constexpr std::uint16_t kData = VgaAdapter::kPortData;

// Fills one register through three writes in red, green, blue order. The caller sets the write
// index first; since the index then moves on, repeated calls fill successive registers.
void write_rgb(VgaAdapter& vga, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  vga.write_port(kData, r);
  vga.write_port(kData, g);
  vga.write_port(kData, b);
}

TEST(VgaDac, WritesCycleThroughComponentsAndMoveToTheNextRegister) {
  VgaAdapter vga;
  vga.write_port(kWriteIndex, 10);
  write_rgb(vga, 1, 2, 3);
  write_rgb(vga, 4, 5, 6);
  EXPECT_EQ(vga.color_register(10), (Rgb6{1, 2, 3}));
  EXPECT_EQ(vga.color_register(11), (Rgb6{4, 5, 6}));
  // Registers 10 and 11 are complete, so the index must stand at 12.
  EXPECT_EQ(vga.read_port(kWriteIndex), 12);
  EXPECT_EQ(vga.read_port(kReadIndex), 3) << "DAC state after a write index";
}

TEST(VgaDac, KeepsSixBitsAndWrapsFromRegister255ToZero) {
  VgaAdapter vga;
  vga.write_port(kWriteIndex, 255);
  // Only the low six bits may stay: 0xFF becomes 63, 0x40 becomes 0 and 0x3F stays 63. The next
  // triple must then land in register 0.
  write_rgb(vga, 0xFF, 0x40, 0x3F);
  write_rgb(vga, 7, 8, 9);
  EXPECT_EQ(vga.color_register(255), (Rgb6{63, 0, 63}));
  EXPECT_EQ(vga.color_register(0), (Rgb6{7, 8, 9}));
}

TEST(VgaDac, ReadsCycleFromTheReadIndex) {
  VgaAdapter vga;
  vga.write_port(kWriteIndex, 40);
  write_rgb(vga, 11, 12, 13);
  write_rgb(vga, 21, 22, 23);
  vga.write_port(kReadIndex, 40);
  EXPECT_EQ(vga.read_port(kReadIndex), 0) << "DAC state after a read index";
  std::vector<int> got;
  // Six reads cover two registers, so the read index must move on after blue without being set
  // again.
  for (int i = 0; i < 6; ++i) got.push_back(vga.read_port(kData));
  EXPECT_EQ(got, (std::vector<int>{11, 12, 13, 21, 22, 23}));
}

TEST(VgaDac, SettingAnIndexRestartsTheCycleAtRed) {
  VgaAdapter vga;
  vga.write_port(kWriteIndex, 5);
  vga.write_port(kData, 30);   // red only, then a new index
  vga.write_port(kWriteIndex, 6);
  write_rgb(vga, 1, 2, 3);
  // The red must be in the register at once, without waiting for the green and blue that never
  // came.
  EXPECT_EQ(vga.color_register(5).red, 30);
  EXPECT_EQ(vga.color_register(5).green, 0);
  EXPECT_EQ(vga.color_register(6), (Rgb6{1, 2, 3}));

  vga.write_port(kReadIndex, 6);
  // This read leaves the cycle at green. Setting the same index again must bring back red, 1, and
  // not the green value 2.
  EXPECT_EQ(vga.read_port(kData), 1);
  vga.write_port(kReadIndex, 6);
  EXPECT_EQ(vga.read_port(kData), 1) << "a new read index starts at red again";
}

TEST(VgaDac, OtherPortsReadAsFloatingAndIgnoreWrites) {
  VgaAdapter vga;
  vga.write_port(0x3C6, 0);
  // The 0 just written must not come back: a port the adapter does not answer reads as all ones.
  EXPECT_EQ(vga.read_port(0x3C6), 0xFF);
  EXPECT_EQ(vga.read_port(0x3BC), 0xFF);
}

TEST(VgaModes, SizesOfEachMode) {
  struct Case {
    VideoMode mode;
    int width, height;
  };
  const Case cases[] = {{VideoMode::text, 0, 0},
                        {VideoMode::vga256, 320, 200},
                        {VideoMode::ega640x200, 640, 200},
                        {VideoMode::ega640x350, 640, 350},
                        {VideoMode::ega640x480, 640, 480}};
  VgaAdapter vga;
  // One adapter goes through all the modes, so each size must also replace the one before it.
  for (const Case& c : cases) {
    vga.set_mode(c.mode);
    EXPECT_EQ(vga.width(), c.width);
    EXPECT_EQ(vga.height(), c.height);
    EXPECT_EQ(vga.graphics(), c.mode != VideoMode::text);
  }
}

// Notes, at the moment of each call, the mode being left, the mode asked for and the first byte of
// video memory, so a test can check later that the call came before the switch. The vectors grow
// together: entry n in each belongs to the same change.
class RecordingObserver : public ScreenObserver {
 public:
  void mode_changing(const VgaAdapter& adapter, VideoMode next) override {
    from.push_back(adapter.mode());
    to.push_back(next);
    first_byte.push_back(adapter.memory()[0]);
  }
  std::vector<VideoMode> from, to;
  std::vector<int> first_byte;
};

TEST(VgaModes, ObserversSeeTheScreenBeingLeftBeforeItIsCleared) {
  VgaAdapter vga;
  RecordingObserver observer;
  vga.add_observer(&observer);
  vga.set_mode(VideoMode::vga256);
  // A mark for the observer: its second record must show 77, which proves that it was called
  // before the clearing.
  vga.memory()[0] = 77;
  vga.set_mode(VideoMode::ega640x480);
  EXPECT_EQ(vga.memory()[0], 0) << "a mode change clears the video memory";
  // Removed ahead of the last change, so the switch to text must add no third entry to the
  // records.
  vga.remove_observer(&observer);
  vga.set_mode(VideoMode::text);

  EXPECT_EQ(observer.from, (std::vector<VideoMode>{VideoMode::text, VideoMode::vga256}));
  EXPECT_EQ(observer.to, (std::vector<VideoMode>{VideoMode::vga256, VideoMode::ega640x480}));
  EXPECT_EQ(observer.first_byte, (std::vector<int>{0, 77}));
}

TEST(VgaRender, The256ColourModeShowsEachByteThroughItsRegister) {
  VgaAdapter vga;
  vga.set_mode(VideoMode::vga256);
  vga.write_port(kWriteIndex, 200);
  write_rgb(vga, 63, 1, 33);
  vga.memory()[199 * 320 + 319] = 200;   // the last pixel of the screen
  vga.memory()[64000] = 200;             // past the screen: not shown

  Frame frame;
  vga.render(frame);
  ASSERT_FALSE(frame.text);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 200);
  ASSERT_EQ(frame.rgb.size(), 320u * 200 * 3);
  const std::uint8_t* last = &frame.rgb[(199 * 320 + 319) * 3];
  EXPECT_EQ(last[0], 255);   // 63 -> (63 << 2) | (63 >> 4)
  EXPECT_EQ(last[1], 4);     // 1 -> 4
  EXPECT_EQ(last[2], 134);   // 33 -> 132 | 2
  // The neighbouring pixel still holds byte 0, so it must not pick up the colour of register 200.
  EXPECT_EQ(frame.rgb[(199 * 320 + 318) * 3], 0);
}

TEST(VgaRender, The16ColourModesShowColourNumbersThroughThePalette) {
  VgaAdapter vga;
  vga.set_mode(VideoMode::ega640x350);
  vga.write_port(kWriteIndex, 42);
  write_rgb(vga, 10, 20, 30);
  // Colour number 5 goes through two lookups, the palette entry giving register 42 and that
  // register giving the colour. Different numbers make a skipped lookup show.
  vga.set_palette_entry(5, 42);
  vga.set_pixel16(639, 349, 5);
  vga.set_pixel16(0, 0, 0x15);   // colour numbers keep 4 bits
  EXPECT_EQ(vga.pixel16(0, 0), 5);

  Frame frame;
  vga.render(frame);
  ASSERT_EQ(frame.width, 640);
  ASSERT_EQ(frame.height, 350);
  const std::uint8_t* p = &frame.rgb[(349 * 640 + 639) * 3];
  // Six bits widen to eight by repeating the top bits at the bottom: 10 gives 40 | 0 = 40, 20
  // gives 80 | 1 = 81 and 30 gives 120 | 1 = 121.
  EXPECT_EQ(p[0], 40);
  EXPECT_EQ(p[1], 81);
  EXPECT_EQ(p[2], 121);
  // The corner pixel was set as 0x15, which keeps 5, so it shows the same red.
  EXPECT_EQ(frame.rgb[0], 40);
}

TEST(VgaRender, TextModeGivesATextFrameWithoutPixels) {
  VgaAdapter vga;
  Frame frame;
  // The frame starts with leftover pixel bytes, as one reused after a graphics mode would, and
  // render must empty them.
  frame.rgb.assign(12, 9);
  vga.render(frame);
  EXPECT_TRUE(frame.text);
  EXPECT_TRUE(frame.rgb.empty());
}

}  // namespace
}  // namespace platform
