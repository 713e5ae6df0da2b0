/*
 * Turns a capture window into a request and checks the resulting picture against the camera scene.
 * mismatches walks the size given by columns_of and rows_of and asks predicted for each sample, so
 * these must agree on how a window maps to the frame. The test card's scene and file come from one
 * gray pattern, so both show the same card.
 */
#include "support/capture_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>

namespace testing_support {

const Window capture_sequence[4] = {
    {"focus", LORES, NONINTERLACED, 50, 110, 150, 210},
    {"low", LORES, NONINTERLACED, 0, 0, 200, 320},
    {"mid", HIRES, NONINTERLACED, 0, 0, 200, 640},
    {"high", HIRES, INTERLACED, 0, 0, 480, 640},
};

IMAGEREQ request_for(const Window& w, std::uint8_t* buffer) {
  IMAGEREQ req{};
  req.COMPUTERTYPE = COMPUTER(5);
  req.PRTBASE = 0x3BC;
  req.HMODE = w.hmode;
  req.VMODE = w.vmode;
  req.NUMBEROFPASSES = 1;
  req.FLAGS = 0;
  req.PICTBUF = buffer;
  req.FIRSTLINE = w.first_line;
  req.FIRSTPIXEL = w.first_pixel;
  req.LASTLINE = w.last_line;
  req.LASTPIXEL = w.last_pixel;
  return req;
}

int columns_of(const Window& w) {
  return w.last_pixel > w.first_pixel ? w.last_pixel - w.first_pixel : 1;
}

// When interlaced, first_line counts lines of one field but last_line counts frame rows, so
// last_line is halved first: 10 to 100 gives 2 * (50 - 10) = 80 rows. An empty or reversed range
// still counts as one line per field.
int rows_of(const Window& w) {
  if (w.vmode == INTERLACED) {
    const int end = w.last_line / 2;
    return 2 * (end > w.first_line ? end - w.first_line : 1);
  }
  return w.last_line > w.first_line ? w.last_line - w.first_line : 1;
}

std::uint8_t predicted(const emulator::Scene& scene, const Window& w, int x, int y) {
  // A LORES pixel spans two frame columns: x = 3 in the focus window gives count 273, frame column
  // 226.
  const int count = w.hmode == LORES ? 47 + 2 * (w.first_pixel + x) : 47 + w.first_pixel + x;
  const int column = count - 47;
  int row;
  if (w.vmode == INTERLACED) {
    row = 2 * w.first_line + y;
  } else {
    const int line = w.first_line + y;
    row = x % 2 == 0 ? 2 * line : 2 * line - 1;
  }
  return scene.sample(column, row, 0);
}

std::string mismatches(const emulator::Scene& scene, const Window& w,
                       const std::vector<std::uint8_t>& buffer) {
  const int width = columns_of(w), height = rows_of(w);
  std::string out;
  int shown = 0;
  for (int x = 0; x < width && shown < 5; ++x)
    for (int y = 0; y < height && shown < 5; ++y) {
      const std::uint8_t want = predicted(scene, w, x, y);
      // The picture is stored column by column, so a step in x skips height bytes.
      const std::uint8_t got = buffer[static_cast<std::size_t>(x * height + y)];
      if (got == want) continue;
      out += "column " + std::to_string(x) + " row " + std::to_string(y) + ": " +
             std::to_string(got) + " instead of " + std::to_string(want) + "\n";
      ++shown;
    }
  return out;
}

namespace {

std::vector<std::uint8_t> test_card_gray() {
  std::vector<std::uint8_t> gray(emulator::Scene::width * emulator::Scene::height);
  for (int y = 0; y < emulator::Scene::height; ++y)
    for (int x = 0; x < emulator::Scene::width; ++x)
      gray[static_cast<std::size_t>(y * emulator::Scene::width + x)] =
          static_cast<std::uint8_t>((7 * x + 13 * y) & 0xFF);
  return gray;
}

}  // namespace

emulator::StillScene test_card() {
  std::vector<std::uint8_t> samples = test_card_gray();
  // Scales gray to 0 to 63: at (10, 20) it is 330 & 0xFF = 74, which becomes 18, while the file
  // keeps 74.
  for (std::uint8_t& s : samples) s = static_cast<std::uint8_t>(s >> 2);
  return emulator::StillScene(std::move(samples));
}

const std::string& test_card_file() {
  static const std::string path = [] {
    // One file per process: test processes may run side by side.
    const std::string name =
        ::testing::TempDir() + "test_card_" + std::to_string(getpid()) + ".pgm";
    std::FILE* f = std::fopen(name.c_str(), "wb");
    EXPECT_NE(f, nullptr);
    std::fputs("P5\n# test card\n640 480\n255\n", f);
    const std::vector<std::uint8_t> gray = test_card_gray();
    std::fwrite(gray.data(), 1, gray.size(), f);
    std::fclose(f);
    return name;
  }();
  return path;
}

}  // namespace testing_support
