// Screen dumps of the graphics screens the display sees being left.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/display.h"
#include "emulator/video_bios.h"
#include "support/video_rig.h"

namespace host {
namespace {

namespace fs = std::filesystem;
using emulator::VgaAdapter;
using emulator::VideoBios;

// Gives each test a folder path of its own and reads the files back whole. SetUp() only clears the
// path and doesn't create the folder, so a test starts with nothing there and the dump code has to
// make it.
class ScreenDumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One folder per process, so that two runs of the tests at once do not
    // see each other's dumps.
    dir = fs::path(::testing::TempDir()) /
          ("screendump-" + std::to_string(getpid()) + "-" +
           std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  static std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  fs::path dir;
};

// A binary PPM parsed just enough: header fields and the pixel bytes.
struct Ppm {
  std::string magic;
  int width = 0, height = 0, maxval = 0;
  std::string pixels;
};

Ppm parse_ppm(const std::string& file) {
  Ppm p;
  std::size_t pos = 0;
  // Skips whitespace, then takes bytes up to the next whitespace and leaves pos standing on it. At
  // the end of the file it gives an empty string, on which std::stoi throws, so a cut-off header
  // fails the test.
  auto field = [&]() {
    while (pos < file.size() && std::isspace(static_cast<unsigned char>(file[pos]))) ++pos;
    std::size_t start = pos;
    while (pos < file.size() && !std::isspace(static_cast<unsigned char>(file[pos]))) ++pos;
    return file.substr(start, pos - start);
  };
  p.magic = field();
  p.width = std::stoi(field());
  p.height = std::stoi(field());
  p.maxval = std::stoi(field());
  // Only one byte is skipped, since a pixel byte may itself have the value of a space or newline.
  // For "P6\n320 200\n255\n" pos stops at 14 and the pixels start at 15.
  p.pixels = file.substr(pos + 1);   // one whitespace byte ends the header
  return p;
}

TEST_F(ScreenDumpTest, EachGraphicsScreenLeftIsWrittenInTurn) {
  testing_support::VideoRig rig;
  VgaAdapter& vga = rig.vga;
  VideoBios& bios = rig.bios;
  Display display(vga, std::make_unique<NullPresenter>(), ScreenDump(dir.string()));

  bios.set_mode(bios::MODE_VGA256);   // from text: nothing to dump
  // Register parts run from 0 to 63 and are widened to 8 bits by repeating the top bits: 33
  // becomes 33 * 4 + 33 / 16 = 134.
  bios.set_color_register(7, 63, 1, 33);
  // The very last pixel, at offset 63999, so that a wrong size or row length in the dump shows.
  vga.memory()[199 * 320 + 319] = 7;
  bios.set_mode(bios::MODE_640X480);   // leaves 320x200: screen-001
  bios.set_color_register(3, 16, 32, 48);
  // Pixel value 9 reaches its colour in two steps, palette entry 9 and then register 3, so the
  // dump must follow both.
  vga.set_palette_entry(9, 3);
  vga.set_pixel16(1, 0, 9);
  bios.set_mode(bios::MODE_TEXT);      // leaves 640x480: screen-002
  bios.set_mode(bios::MODE_640X200);
  display.finish();                         // the program ends in graphics: screen-003
  // A second finish() must not write a fourth file.
  display.finish();

  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // A directory is listed in no fixed order.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"screen-001.ppm", "screen-002.ppm", "screen-003.ppm"}));

  const std::string first = read_file(dir / "screen-001.ppm");
  EXPECT_EQ(first.substr(0, 15), "P6\n320 200\n255\n");
  Ppm low = parse_ppm(first);
  ASSERT_EQ(low.pixels.size(), 320u * 200 * 3);
  const std::size_t last = (199 * 320 + 319) * 3;
  EXPECT_EQ(static_cast<unsigned char>(low.pixels[last]), 255);       // 63
  EXPECT_EQ(static_cast<unsigned char>(low.pixels[last + 1]), 4);     // 1
  EXPECT_EQ(static_cast<unsigned char>(low.pixels[last + 2]), 134);   // 33

  Ppm high = parse_ppm(read_file(dir / "screen-002.ppm"));
  EXPECT_EQ(high.magic, "P6");
  EXPECT_EQ(high.width, 640);
  EXPECT_EQ(high.height, 480);
  EXPECT_EQ(high.maxval, 255);
  ASSERT_EQ(high.pixels.size(), 640u * 480 * 3);
  // Bytes 3 to 5 are the second pixel of the top row, the one set at (1, 0).
  EXPECT_EQ(high.pixels.substr(3, 3), std::string("\x41\x82\xC3", 3));   // 16, 32, 48

  Ppm mid = parse_ppm(read_file(dir / "screen-003.ppm"));
  EXPECT_EQ(mid.height, 200);
  EXPECT_EQ(mid.pixels, std::string(640u * 200 * 3, '\0'));
}

TEST_F(ScreenDumpTest, AnUnwritableDirectoryIsReportedAndTheRunGoesOn) {
  const fs::path blocker = dir;   // a file where the directory should be
  fs::create_directories(blocker.parent_path());
  std::ofstream(blocker) << "x";
  // No folder can be made below a regular file, whatever rights the user running the tests has.
  ScreenDump dump((blocker / "sub").string());
  Frame f;
  f.text = false;
  f.width = 1;
  f.height = 1;
  f.rgb = {1, 2, 3};
  ::testing::internal::CaptureStderr();
  dump.write(f);
  dump.write(f);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("screen-001.ppm could not be written"), std::string::npos) << err;
  EXPECT_EQ(err.find("screen-002.ppm"), std::string::npos) << "reported once";
  fs::remove(blocker);
}

}  // namespace
}  // namespace host
