// Decoded pictures become the camera's samples by the same rule as PGM and
// PPM scenes: every layout and size is checked against the PGM/PPM parser on
// the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "media/frame_converter.h"
#include "media/support/ffmpeg_files.h"

namespace {

using host::FrameConverter;
using Layout = FrameConverter::Layout;
using testing_support::Bytes;

// A picture defined by a formula instead of stored pixels. as_pnm and as_pixels both read it
// through value(), so the file and the decoded buffer describe the same pixels and any difference
// in the samples comes from how they are processed.
struct Picture {
  std::uint32_t width, height;
  bool colour, deep;
  // component c of pixel (x, y), 0..maxval: every value occurs, neighbours differ
  std::uint32_t value(std::uint32_t x, std::uint32_t y, std::uint32_t c) const {
    // Unsigned arithmetic wraps modulo 2^32, so large coordinates are well defined. At 8 bits,
    // pixel (1, 0) component 0 is 7919 & 0xFF = 239.
    const std::uint32_t v = x * 7919 + y * 104729 + c * 15485863 + ((x * y) >> 3) * 31;
    return deep ? (v * 2654435761u) >> 16 : v & 0xFF;
  }
  std::uint32_t channels() const { return colour ? 3 : 1; }
};

// The picture as a PGM or PPM file (big-endian 16-bit values).
Bytes as_pnm(const Picture& p) {
  // Exactly one newline follows the maxval and the raster starts right after it; a 3 x 1 colour
  // picture begins "P6 3 1 255\n".
  const std::string header = std::string(p.colour ? "P6" : "P5") + " " + std::to_string(p.width) +
                             " " + std::to_string(p.height) + (p.deep ? " 65535\n" : " 255\n");
  Bytes bytes(header.begin(), header.end());
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      for (std::uint32_t c = 0; c < p.channels(); ++c) {
        const std::uint32_t v = p.value(x, y, c);
        if (p.deep) bytes.push_back(static_cast<std::uint8_t>(v >> 8));
        bytes.push_back(static_cast<std::uint8_t>(v));
      }
  return bytes;
}

// The picture as decoded pixels: host byte order, rows `stride` bytes apart
// (padded, as decoders do).
Bytes as_pixels(const Picture& p, std::size_t stride) {
  // The filler stays in the row padding, so a converter that ignored the stride would read 0xEE as
  // pixels from the second row on.
  Bytes bytes(stride * p.height, 0xEE);
  const std::size_t component = p.deep ? 2 : 1;
  for (std::uint32_t y = 0; y < p.height; ++y)
    for (std::uint32_t x = 0; x < p.width; ++x)
      for (std::uint32_t c = 0; c < p.channels(); ++c) {
        // For the 17 x 1000 16-bit colour picture with stride 160, component 1 of pixel (2, 1) is
        // at 160 + (2 * 3 + 1) * 2 = 174.
        std::uint8_t* at = bytes.data() + y * stride + (x * p.channels() + c) * component;
        if (p.deep) {
          const auto v = static_cast<std::uint16_t>(p.value(x, y, c));
          std::memcpy(at, &v, 2);
        } else {
          *at = static_cast<std::uint8_t>(p.value(x, y, c));
        }
      }
  return bytes;
}

// Must agree with the component size and count that as_pixels writes, or the converter would
// misread the buffer.
Layout layout_of(const Picture& p) {
  if (p.colour) return p.deep ? Layout::rgb48 : Layout::rgb24;
  return p.deep ? Layout::gray16 : Layout::gray8;
}

Bytes parser_samples(const Picture& p) { return testing_support::scene_samples(as_pnm(p)); }

TEST(FrameConverter, EveryLayoutAndSizeGivesThePgmOrPpmSamples) {
  const Picture pictures[] = {
      {1, 1, false, false},    {3, 1, true, false},      {640, 480, false, false},
      {641, 479, true, false}, {1280, 720, true, false}, {1920, 1080, false, false},
      {17, 1000, true, true},  {320, 240, false, true},  {2, 3, true, true},
  };
  for (const Picture& p : pictures) {
    const std::string what = std::to_string(p.width) + "x" + std::to_string(p.height) +
                             (p.colour ? " colour" : " gray") + (p.deep ? " 16-bit" : " 8-bit");
    const std::size_t row_bytes = p.width * p.channels() * (p.deep ? 2 : 1);
    // Rounds the row up to a multiple of 32 and adds 32 more, so padding is never absent: 641
    // colour pixels take 1923 bytes and get a stride of 1984.
    const std::size_t stride = (row_bytes + 31) / 32 * 32 + 32;
    const Bytes pixels = as_pixels(p, stride);
    const FrameConverter converter(p.width, p.height, layout_of(p));
    // Prefilled so that samples the converter leaves unwritten show up as differences, unless 0xAA
    // happens to be expected there.
    Bytes samples(FrameConverter::frame_samples, 0xAA);
    converter.convert(pixels.data(), static_cast<std::ptrdiff_t>(stride), samples.data());
    const Bytes want = parser_samples(p);
    // Finding the first mismatch lets the failure name a position: index 1283 is column 3 of row
    // 2. If all samples match, the index ends at want.size().
    std::size_t first = 0;
    while (first < want.size() && samples[first] == want[first]) ++first;
    EXPECT_EQ(first, want.size()) << what << ": first difference at (" << first % 640 << ", "
                                  << first / 640 << ")";
  }
}

TEST(FrameConverter, LumaBetweenBlackAndWhiteGivesThePgmSamplesOfItsSpan) {
  // A luma value v between black and white is the PGM value v - black with
  // maxval white - black; values outside are black or white. Pixels lie
  // pixel_bytes apart, with other components between them.
  struct Case {
    const char* what;
    std::uint32_t width, height;
    bool deep;
    FrameConverter::Gray gray;
  };
  const Case cases[] = {
      {"8-bit video range, planar", 1280, 720, false, {16, 235, 1}},
      {"8-bit video range, packed with chroma", 641, 479, false, {16, 235, 2}},
      {"8-bit full range", 320, 240, false, {0, 255, 1}},
      {"10-bit video range", 1920, 1080, true, {64, 940, 2}},
      {"10-bit full range, packed", 97, 61, true, {0, 1023, 4}},
  };
  for (const Case& c : cases) {
    // Pixels run over the whole code range, beyond black and white on both sides where the range
    // has room, so the clamping is exercised too.
    const std::uint32_t top = c.deep ? 1023 : 255;  // the values that occur
    const std::uint32_t span = c.gray.white - c.gray.black;
    const std::size_t stride = c.width * c.gray.pixel_bytes + 24;
    // Bytes not overwritten below keep 0xEE: the other components between luma values as well as
    // the row padding.
    Bytes pixels(stride * c.height, 0xEE);
    const std::string header = "P5 " + std::to_string(c.width) + " " + std::to_string(c.height) +
                               " " + std::to_string(span) + "\n";
    Bytes pgm(header.begin(), header.end());
    for (std::uint32_t y = 0; y < c.height; ++y)
      for (std::uint32_t x = 0; x < c.width; ++x) {
        const std::uint32_t v = (x * 7919 + y * 104729 + ((x * y) >> 3) * 31) % (top + 1);
        std::uint8_t* at = pixels.data() + y * stride + x * c.gray.pixel_bytes;
        if (c.deep) {
          const auto v16 = static_cast<std::uint16_t>(v);
          std::memcpy(at, &v16, 2);
        } else {
          *at = static_cast<std::uint8_t>(v);
        }
        // The comparison keeps the unsigned subtraction from wrapping below black, and min caps
        // values above white. With 16 to 235, 10 gives 0, 100 gives 84 and 250 gives 219.
        const std::uint32_t level = std::min(v > c.gray.black ? v - c.gray.black : 0, span);
        // PGM uses two bytes per value once maxval exceeds 255, so the span decides here, not the
        // pixel depth: 219 takes one byte, 876 takes two.
        if (span > 255) pgm.push_back(static_cast<std::uint8_t>(level >> 8));
        pgm.push_back(static_cast<std::uint8_t>(level));
      }
    const FrameConverter converter(c.width, c.height, c.deep ? Layout::gray16 : Layout::gray8,
                                   c.gray);
    Bytes samples(FrameConverter::frame_samples, 0xAA);
    converter.convert(pixels.data(), static_cast<std::ptrdiff_t>(stride), samples.data());
    EXPECT_EQ(samples, testing_support::scene_samples(pgm)) << c.what;
  }
}

TEST(FrameConverter, RowsStoredBottomUpAreReadThroughANegativeStride) {
  const Picture p{5, 4, true, false};
  const std::size_t stride = 15;
  const Bytes pixels = as_pixels(p, stride);
  // The same rows in reverse order in memory, walked from the last one.
  Bytes flipped(pixels.size());
  // Row 0 lands in the last slot, at offset 45, and row 3 at offset 0.
  for (std::size_t y = 0; y < 4; ++y)
    std::memcpy(flipped.data() + (3 - y) * stride, pixels.data() + y * stride, stride);
  const FrameConverter converter(5, 4, Layout::rgb24);
  Bytes samples(FrameConverter::frame_samples);
  // Starts at the picture's top row and steps back 15 bytes per row. The stride is made signed
  // before it is negated, since negating a size_t would wrap to a huge value.
  converter.convert(flipped.data() + 3 * stride, -static_cast<std::ptrdiff_t>(stride),
                    samples.data());
  EXPECT_EQ(samples, parser_samples(p));
}

}  // namespace
