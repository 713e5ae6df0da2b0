// The emulated VGA adapter alone: the DAC's ports and component cycle, the
// palette and mode changes.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/vga_adapter.h"

namespace emulator {
namespace {

constexpr std::uint16_t read_index = VgaAdapter::port_read_index;
constexpr std::uint16_t write_index = VgaAdapter::port_write_index;
constexpr std::uint16_t data = VgaAdapter::port_data;

// Three data writes fill one register, so the caller must be at red: just after an index write or
// after another full triple. Each call leaves the adapter at red of the following register.
void write_rgb(VgaAdapter& vga, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  vga.write(data, r);
  vga.write(data, g);
  vga.write(data, b);
}

TEST(VgaDac, WritesCycleThroughComponentsAndMoveToTheNextRegister) {
  VgaAdapter vga;
  vga.write(write_index, 10);
  write_rgb(vga, 1, 2, 3);
  write_rgb(vga, 4, 5, 6);
  EXPECT_EQ(vga.color_register(10), (Rgb6{1, 2, 3}));
  EXPECT_EQ(vga.color_register(11), (Rgb6{4, 5, 6}));
  // Two full triples move the index from 10 to 12, and reading the port gives the register that
  // the next triple would fill.
  EXPECT_EQ(vga.read(write_index), 12);
  EXPECT_EQ(vga.read(read_index), 0) << "DAC state after a write index: writing";
}

TEST(VgaDac, KeepsSixBitsAndWrapsFromRegister255ToZero) {
  VgaAdapter vga;
  vga.write(write_index, 255);
  // Only the low six bits are kept: 0xFF becomes 63, 0x40 becomes 0 and 0x3F stays 63.
  write_rgb(vga, 0xFF, 0x40, 0x3F);
  // No index is written in between, so this triple lands wherever the step past 255 leads, which
  // is register 0.
  write_rgb(vga, 7, 8, 9);
  EXPECT_EQ(vga.color_register(255), (Rgb6{63, 0, 63}));
  EXPECT_EQ(vga.color_register(0), (Rgb6{7, 8, 9}));
}

TEST(VgaDac, ReadsCycleFromTheReadIndex) {
  VgaAdapter vga;
  vga.write(write_index, 40);
  write_rgb(vga, 11, 12, 13);
  write_rgb(vga, 21, 22, 23);
  // The two triples left the index at 42, so it has to be set back to 40 before they can be read.
  vga.write(read_index, 40);
  EXPECT_EQ(vga.read(read_index), 3) << "DAC state after a read index: reading";
  std::vector<int> got;
  for (int i = 0; i < 6; ++i) got.push_back(vga.read(data));
  EXPECT_EQ(got, (std::vector<int>{11, 12, 13, 21, 22, 23}));
}

TEST(VgaDac, SettingAnIndexRestartsTheCycleAtRed) {
  VgaAdapter vga;
  vga.write(write_index, 5);
  vga.write(data, 30);   // red only, then a new index
  vga.write(write_index, 6);
  write_rgb(vga, 1, 2, 3);
  EXPECT_EQ(vga.color_register(5).red, 30);
  // Red was stored as soon as it was written, without waiting for a full triple; green keeps the 0
  // of a new adapter.
  EXPECT_EQ(vga.color_register(5).green, 0);
  EXPECT_EQ(vga.color_register(6), (Rgb6{1, 2, 3}));

  vga.write(read_index, 6);
  EXPECT_EQ(vga.read(data), 1);
  // The read above moved the cycle on to green, so without a restart the next read would give 2.
  vga.write(read_index, 6);
  EXPECT_EQ(vga.read(data), 1) << "a new read index starts at red again";
}

TEST(VgaDac, OtherPortsReadAsFloatingAndIgnoreWrites) {
  VgaAdapter vga;
  vga.write(0x3C6, 0);
  EXPECT_EQ(vga.read(0x3C6), 0xFF);
  EXPECT_EQ(vga.read(0x3BC), 0xFF);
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
  for (const Case& c : cases) {
    vga.set_mode(c.mode);
    EXPECT_EQ(vga.width(), c.width);
    EXPECT_EQ(vga.height(), c.height);
    EXPECT_EQ(vga.graphics(), c.mode != VideoMode::text);
  }
}

// Copies the adapter's mode and first memory byte during the call itself, because both are
// different once the mode change is done.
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
  // The adapter is handed the address of a local object, which has to outlive its registration.
  vga.add_observer(&observer);
  vga.set_mode(VideoMode::vga256);
  // A marker in the 256-colour screen: the observer must still find 77 when that mode is left,
  // while the memory reads 0 afterwards.
  vga.memory()[0] = 77;
  vga.set_mode(VideoMode::ega640x480);
  EXPECT_EQ(vga.memory()[0], 0) << "a mode change clears the video memory";
  vga.remove_observer(&observer);
  // This change comes after the removal, so it must leave no entry: the lists below end with the
  // switch to ega640x480.
  vga.set_mode(VideoMode::text);

  EXPECT_EQ(observer.from, (std::vector<VideoMode>{VideoMode::text, VideoMode::vga256}));
  EXPECT_EQ(observer.to, (std::vector<VideoMode>{VideoMode::vga256, VideoMode::ega640x480}));
  EXPECT_EQ(observer.first_byte, (std::vector<int>{0, 77}));
}

}  // namespace
}  // namespace emulator
