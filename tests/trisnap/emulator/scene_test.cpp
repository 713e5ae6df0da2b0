// What the camera sees: scene images fitted to the frame, and the built-in
// moving scene.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "emulator/still_scene.h"
#include "emulator/test_scene.h"

namespace {

using emulator::StillScene;
using emulator::TestScene;
using Bytes = std::vector<std::uint8_t>;

// Builds small PGM and PPM images in memory, parses them into still scenes and compares frame
// samples with values worked out by hand or by a second calculation. A source value is scaled to
// 0-255, turned into luminance if it is a colour, rounded, and cut to six bits by a shift of two.
// Damaged images must be refused with a reason instead of giving a scene. The built-in moving
// scene is checked for its bounds and for change over time.
Bytes image(const std::string& header, const Bytes& raster) {
  Bytes bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), raster.begin(), raster.end());
  return bytes;
}

// A failed parse is recorded with its reason, and the caller still gets a scene object, because a
// function that returns a value cannot use ASSERT.
StillScene parse_ok(const Bytes& bytes) {
  std::string error;
  std::optional<StillScene> scene = StillScene::parse(bytes, error);
  EXPECT_TRUE(scene) << error;
  return scene ? std::move(*scene) : StillScene({});
}

TEST(Scene, GrayImageFillsTheFrameByNearestNeighbour) {
  // 2 x 2: each source pixel covers one quarter of the frame.
  const StillScene s = parse_ok(image("P5\n# a comment\n2 2\n255\n", {0x40, 0x80, 0xC0, 0xFF}));
  struct Case {
    int x, y;
    std::uint8_t sample;
  };
  // The points lie on both sides of the borders at x = 320 and y = 240. Samples are the source
  // bytes shifted right by two, for example 0x40 >> 2 = 0x10 and 0xFF >> 2 = 63.
  const Case cases[] = {{0, 0, 0x10},   {319, 239, 0x10}, {320, 0, 0x20}, {639, 239, 0x20},
                        {0, 240, 0x30}, {319, 479, 0x30}, {320, 240, 63}, {639, 479, 63}};
  for (const Case& c : cases) EXPECT_EQ(s.sample(c.x, c.y, 0), c.sample) << c.x << "," << c.y;
  EXPECT_FALSE(s.moving());
}

TEST(Scene, SourceColumnIsXTimesWidthOver640) {
  // 3 x 1: source column x * 3 / 640 changes between 213 and 214, 426 and 427.
  const StillScene s = parse_ok(image("P5 3 1 255 ", {0, 100, 200}));
  // 213 * 3 = 639 is still below 640 and gives column 0, while 214 * 3 = 642 gives column 1. The
  // samples 25 and 50 are 100 >> 2 and 200 >> 2.
  const std::pair<int, std::uint8_t> cases[] = {
      {0, 0}, {213, 0}, {214, 25}, {426, 25}, {427, 50}, {639, 50}};
  for (const auto& [x, sample] : cases) {
    EXPECT_EQ(s.sample(x, 0, 0), sample) << x;
    EXPECT_EQ(s.sample(x, 479, 0), sample) << x;
  }
}

TEST(Scene, ColourBecomesRoundedLuminanceShiftedRightByTwo) {
  struct Case {
    std::uint8_t r, g, b;
    std::uint8_t sample;  // round(0.299 R + 0.587 G + 0.114 B) >> 2
  };
  // The row {1, 6, 0} tells rounding from truncation: 3.821 rounds to 4 and gives 4 >> 2 = 1,
  // while a truncated 3 would give 0.
  const Case cases[] = {
      {255, 0, 0, 19},      // 76.245 -> 76
      {0, 255, 0, 37},      // 149.685 -> 150
      {0, 0, 255, 7},       // 29.07 -> 29
      {255, 255, 255, 63},
      {10, 20, 30, 4},      // 18.15 -> 18
      {1, 6, 0, 1},         // 3.821 -> 4: rounded before the shift
      {3, 3, 3, 0},
      {128, 128, 128, 32},
  };
  for (const Case& c : cases) {
    const StillScene s = parse_ok(image("P6 1 1 255\n", {c.r, c.g, c.b}));
    EXPECT_EQ(s.sample(100, 100, 0), c.sample) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST(Scene, ValuesAreScaledFromTheirMaximumTo255) {
  struct Case {
    const char* header;
    Bytes raster;
    std::uint8_t sample;
  };
  // A maximum above 255 means two bytes per value, high byte first: {0x80, 0x00} is 32768 of
  // 65535, about half. Full red at a maximum of 1000 is {0x03, 0xE8} and gives 19, the same as red
  // 255 in an 8-bit image.
  const Case cases[] = {
      {"P5 1 1 65535\n", {0x80, 0x00}, 32},  // 127.50 -> 128
      {"P5 1 1 65535\n", {0xFF, 0xFF}, 63},
      {"P5 1 1 1\n", {1}, 63},
      {"P5 1 1 100\n", {50}, 32},            // 127.5 rounds up
      {"P5 1 1 100\n", {49}, 31},            // 124.95 -> 125
      {"P6 1 1 1000\n", {0x03, 0xE8, 0x00, 0x00, 0x00, 0x00}, 19},  // full red, 16-bit
  };
  for (const Case& c : cases) {
    const StillScene s = parse_ok(image(c.header, c.raster));
    EXPECT_EQ(s.sample(0, 0, 0), c.sample) << c.header;
  }
}

// Every frame pixel against the rule worked out here: images narrower and
// wider, shorter and taller than the frame, gray and colour, 8 and 16 bits,
// and values above maxval (which keep six bits of their sample).
TEST(Scene, EveryFramePixelShowsItsNearestSourcePixel) {
  struct Case {
    bool colour;
    std::uint32_t width, height, maxval;
  };
  const Case cases[] = {{false, 7, 5, 255}, {false, 641, 481, 255}, {true, 5, 3, 1000},
                        {true, 640, 1, 255}, {false, 3, 480, 100}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    const std::uint32_t channels = c.colour ? 3 : 1;
    const std::uint32_t depth = c.maxval > 255 ? 2 : 1;
    Bytes raster(std::size_t{c.width} * c.height * channels * depth);
    // A fixed seed gives the same raster on every run. The arithmetic is unsigned, so it wraps
    // without harm, and the top eight bits of the state become the byte.
    std::uint32_t seed = 12345;
    for (auto& b : raster) b = static_cast<std::uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
    const std::string header = std::string(c.colour ? "P6 " : "P5 ") + std::to_string(c.width) +
                               " " + std::to_string(c.height) + " " + std::to_string(c.maxval) + "\n";
    const StillScene s = parse_ok(image(header, raster));

    // Index counts values, not bytes, so 16-bit images read two bytes at 2 * index, high byte
    // first.
    auto component = [&](std::uint64_t index) -> std::uint64_t {
      return depth == 1 ? raster[index] : std::uint64_t{raster[2 * index]} << 8 | raster[2 * index + 1];
    };
    // Mismatches are counted and reported once per image, since a check on each of the 307,200
    // pixels could flood the output.
    std::size_t wrong = 0;
    for (int y = 0; y < 480; ++y) {
      for (int x = 0; x < 640; ++x) {
        const std::uint64_t row = static_cast<std::uint64_t>(y) * c.height / 480;
        const std::uint64_t column = static_cast<std::uint64_t>(x) * c.width / 640;
        const std::uint64_t pixel = row * c.width + column;
        // The colour weights add up to 1000 and gray is multiplied by 1000, so both kinds share
        // one scale and no floating point is needed.
        const std::uint64_t thousandths =
            c.colour ? 299 * component(3 * pixel) + 587 * component(3 * pixel + 1) +
                           114 * component(3 * pixel + 2)
                     : 1000 * component(pixel);
        const std::uint64_t scale = 1000 * std::uint64_t{c.maxval};
        // Adding half the divisor rounds to nearest, with halves going up. Gray 50 of 100 gives (2
        // * 50000 * 255 + 100000) / 200000 = 128, and 128 >> 2 = 32.
        const std::uint64_t level = (2 * thousandths * 255 + scale) / (2 * scale);
        // The mask matters for values above maxval: 255 of 100 gives level 650, and 650 >> 2 = 162
        // keeps only 162 & 63 = 34.
        wrong += s.sample(x, y, 0) != ((level >> 2) & 63);
      }
    }
    EXPECT_EQ(wrong, 0u) << "frame pixels off the rule";
  }
}

TEST(Scene, MalformedImagesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    Bytes bytes;
    const char* message;
  };
  const std::string tiny = "P5 1 1 255\n";
  // The messages separate text that cannot be read as a header from numbers that read well but are
  // not allowed. A six-digit width is damage, while the five-digit 70000 is read and then found
  // out of range. Raster sizes follow from the header: 2 x 2 in colour needs 12 bytes, so 11 are
  // too few, and a maximum of 256 already needs two bytes per value.
  const Case cases[] = {
      {"empty", {}, "not a binary PGM (P5) or PPM (P6) image"},
      {"plain-text PGM", image("P2 1 1 255\n", {'7'}), "not a binary PGM (P5) or PPM (P6) image"},
      {"other format", image("GIF89a", {}), "not a binary PGM (P5) or PPM (P6) image"},
      {"header cut short", image("P5\n640 480", {}), "damaged image header"},
      {"no space before the raster", image("P5 1 1 255", {}), "damaged image header"},
      {"letters for a size", image("P5 x 1 255\n", {0}), "damaged image header"},
      {"six-digit width", image("P5 100000 1 255\n", {0}), "damaged image header"},
      {"zero width", image("P5 0 1 255\n", {}), "image size or maximum value out of range"},
      {"zero maximum", image("P5 1 1 0\n", {0}), "image size or maximum value out of range"},
      {"maximum over 65535", image("P5 1 1 70000\n", {0, 0}),
       "image size or maximum value out of range"},
      {"raster short", image("P6 2 2 255\n", Bytes(11, 0)), "image data too short"},
      {"16-bit raster short", image("P5 1 1 256\n", {0}), "image data too short"},
      {"huge size, little data", image("P5 99999 99999 255\n", {0}), "image data too short"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(StillScene::parse(c.bytes, error)) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
  std::string error;
  EXPECT_TRUE(StillScene::parse(image(tiny, {0}), error)) << "the smallest good image";
}

TEST(Scene, EveryCutOrDamagedHeaderIsHandled) {
  // The raster is 3 x 2 pixels of three 16-bit values, 36 bytes in all, with nothing to spare, so
  // cutting off even the last byte must make the parse fail.
  const Bytes good = image("P6\n# c\n3 2\n65535\n", Bytes(3 * 2 * 3 * 2, 0x90));
  for (std::size_t n = 0; n < good.size(); ++n) {
    std::string error;
    EXPECT_FALSE(StillScene::parse(Bytes(good.begin(), good.begin() + n), error)) << n << " bytes";
    EXPECT_FALSE(error.empty());
  }
  // Digits, separators, comment marks and others in any header byte: refused
  // with a reason, or a scene of six-bit samples.
  const std::size_t header = good.size() - 36;
  const std::uint8_t values[] = {0, '\n', ' ', '#', '0', '1', '5', '6', '9', 'P', 0x7F, 0xFF};
  for (std::size_t i = 0; i < header; ++i)
    for (std::uint8_t v : values) {
      Bytes bytes = good;
      bytes[i] = v;
      std::string error;
      const std::optional<StillScene> s = StillScene::parse(bytes, error);
      // Some replacements still leave a readable header, such as another digit, so both outcomes
      // are allowed. A refusal must give a reason, and an accepted scene must stay within six bits
      // at 35 points spread over the frame.
      if (!s) {
        EXPECT_FALSE(error.empty());
        continue;
      }
      for (int y = 0; y < 480; y += 97)
        for (int x = 0; x < 640; x += 101) ASSERT_LE(s->sample(x, y, 0), 63);
    }
}

TEST(Scene, LoadReadsAFileAndReportsAMissingOne) {
  std::string error;
  EXPECT_FALSE(StillScene::load(::testing::TempDir() + "no-such-scene.pgm", error));
  // The reason does not include the path. Machine::create puts that in front when it reports the
  // failure.
  EXPECT_EQ(error, "cannot be opened");

  const std::string path = ::testing::TempDir() + "scene-load.ppm";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fputs("P6\n2 1\n255\n", f);
  for (int v : {255, 255, 255, 0, 0, 255}) std::fputc(v, f);
  std::fclose(f);
  std::optional<StillScene> s = StillScene::load(path, error);
  ASSERT_TRUE(s) << error;
  // White gives 63 and blue gives 29 >> 2 = 7. Column 639 maps to 639 * 2 / 640 = 1, the second
  // pixel.
  EXPECT_EQ(s->sample(0, 0, 0), 63);
  EXPECT_EQ(s->sample(639, 0, 0), 7);
}

TEST(Scene, SamplesOutsideTheFrameAreBlack) {
  const StillScene s(std::vector<std::uint8_t>(640 * 480, 0xFF));
  EXPECT_EQ(s.sample(0, 0, 0), 63) << "samples keep six bits";
  // Each point is one step beyond one edge of the 640 x 480 frame.
  for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 480}})
    EXPECT_EQ(s.sample(x, y, 0), 0) << x << "," << y;
  const TestScene moving;
  for (auto [x, y] : {std::pair{-1, 0}, {640, 0}, {0, -1}, {0, 480}})
    EXPECT_EQ(moving.sample(x, y, 0), 0) << x << "," << y;
}

TEST(Scene, TestSceneMovesWithinTheFocusWindow) {
  const TestScene s;
  EXPECT_TRUE(s.moving());
  // The focus window sees frame columns 220-418 and rows 100-298.
  int changed = 0;
  // Each time is compared with time 0, not with the time before it. Steps of 3 give 67 x 67 = 4489
  // points, of which more than 100 must differ, and the count starts again from 0 for the next
  // time.
  for (std::uint64_t t : {500'000'000ull, 1'000'000'000ull, 1'700'000'000ull}) {
    for (int y = 100; y < 300; y += 3)
      for (int x = 220; x < 420; x += 3) {
        if (s.sample(x, y, 0) != s.sample(x, y, t)) ++changed;
        ASSERT_LE(s.sample(x, y, t), 63);
      }
    EXPECT_GT(changed, 100) << "at " << t;
    changed = 0;
  }
  // A still scene does not change.
  const StillScene still(std::vector<std::uint8_t>(640 * 480, 9));
  EXPECT_FALSE(still.moving());
  EXPECT_EQ(still.sample(300, 200, 0), still.sample(300, 200, 3'000'000'000ull));
}

}  // namespace
