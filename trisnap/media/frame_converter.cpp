/*
 * Samples a picture onto a fixed 640 x 480 grid and turns each sampled pixel into a 6-bit value
 * through tables. The constructors work out the grid and the tables from the scene rule;
 * convert_columns() then picks the loop that matches the layout and only reads them. Gray sources
 * go straight from component to finished sample, while colour sources add three weighted entries
 * and divide once.
 */
#include "media/frame_converter.h"

#include <algorithm>
#include <cstring>

#include "emulator/scene_rule.h"

namespace host {

namespace rule = emulator::scene_rule;

namespace {

std::uint32_t bytes_per_pixel(FrameConverter::Layout layout) {
  switch (layout) {
    case FrameConverter::Layout::gray8: return 1;
    case FrameConverter::Layout::gray16: return 2;
    case FrameConverter::Layout::rgb24: return 3;
    case FrameConverter::Layout::rgb48: return 6;
  }
  return 1;
}

bool sixteen_bit(FrameConverter::Layout layout) {
  return layout == FrameConverter::Layout::gray16 || layout == FrameConverter::Layout::rgb48;
}

std::vector<std::uint32_t> weighted(std::uint32_t weight, std::uint32_t values) {
  std::vector<std::uint32_t> table(values);
  for (std::uint32_t v = 0; v < values; ++v) table[v] = weight * v;
  return table;
}

// Component i of the pixel at p (16-bit components need not be aligned).
template <typename Component>
Component component(const std::uint8_t* p, std::size_t i) {
  Component c;
  std::memcpy(&c, p + i * sizeof(Component), sizeof(Component));
  return c;
}

}  // namespace

// For the R G B layouts only pixel_bytes of this Gray has an effect; black and white go into the
// gray table alone.
FrameConverter::FrameConverter(std::uint32_t width, std::uint32_t height, Layout layout)
    : FrameConverter(width, height, layout,
                     Gray{0, sixteen_bit(layout) ? 65535u : 255u, bytes_per_pixel(layout)}) {}

FrameConverter::FrameConverter(std::uint32_t width, std::uint32_t height, Layout layout, Gray gray)
    : width_(width), height_(height), layout_(layout) {
  const std::uint32_t pixel = gray.pixel_bytes;
  column_offset_.resize(rule::frame_width);
  // Offsets are in bytes, so the inner loops need no multiplication: source column 10 with 3-byte
  // pixels is stored as 30.
  for (int x = 0; x < rule::frame_width; ++x)
    column_offset_[static_cast<std::size_t>(x)] = rule::source_column(x, width) * pixel;
  source_row_.resize(rule::frame_height);
  for (int y = 0; y < rule::frame_height; ++y)
    source_row_[static_cast<std::size_t>(y)] = rule::source_row(y, height);

  // One entry for every value a component can hold, so the loops index the tables without a range
  // check.
  const std::uint32_t values = sixteen_bit(layout) ? 65536 : 256;
  if (layout == Layout::gray8 || layout == Layout::gray16) {
    gray_.resize(values);
    // At least 1, since it is the divisor below; with white not above black, every value over
    // black becomes white.
    const std::uint32_t span = gray.white > gray.black ? gray.white - gray.black : 1;
    for (std::uint32_t v = 0; v < values; ++v) {
      // Testing against black first keeps the unsigned subtraction from wrapping. With black 16
      // and white 235 the span is 219: 10 gives 0, 126 gives 110 and 250 is held at 219.
      const std::uint32_t above_black = v <= gray.black ? 0 : std::min(v - gray.black, span);
      gray_[v] = rule::sample_of(std::uint64_t{rule::gray_weight} * above_black, span);
    }
  } else {
    red_ = weighted(rule::red_weight, values);
    green_ = weighted(rule::green_weight, values);
    blue_ = weighted(rule::blue_weight, values);
  }
}

// out is the start of the whole frame, not of column first, and each row advances by the full
// frame width. The range is not checked: first and last must lie within 0 to 640.
void FrameConverter::convert_columns(const std::uint8_t* source, std::ptrdiff_t stride, int first,
                                     int last, std::uint8_t* out) const {
  switch (layout_) {
    case Layout::gray8: convert_gray<std::uint8_t>(source, stride, first, last, out); break;
    case Layout::gray16: convert_gray<std::uint16_t>(source, stride, first, last, out); break;
    case Layout::rgb24: convert_rgb<std::uint8_t, 255>(source, stride, first, last, out); break;
    case Layout::rgb48: convert_rgb<std::uint16_t, 65535>(source, stride, first, last, out); break;
  }
}

template <typename Component, std::uint32_t maxval>
void FrameConverter::convert_rgb(const std::uint8_t* source, std::ptrdiff_t stride, int first,
                                 int last, std::uint8_t* out) const {
  // The scene rule's round(lum * 255 / (1000 * maxval)) >> 2 is
  // floor((lum * 510 + 1000 * maxval) / (8000 * maxval)); both terms divide
  // by 510 when maxval is a multiple of 51, as 255 and 65535 are, which
  // leaves one 32-bit division by a constant.
  static_assert(maxval % 51 == 0);
  // For maxval 255 the bias is 500 and the divisor 4000: white, 255000, gives 255500 / 4000 = 63,
  // and 127500 gives 32. For 65535 the largest sum is 65,663,500, which still fits in 32 bits.
  constexpr std::uint32_t bias = 1000 * maxval / 510;
  constexpr std::uint32_t divisor = 8000 * maxval / 510;
  // Compares with the scene rule at white only, so a change to the rounding in sample_of must be
  // carried over to bias and divisor by hand.
  static_assert(rule::sample_of(1000 * maxval, maxval) == (1000 * maxval + bias) / divisor);
  const std::uint32_t* const offset = column_offset_.data();
  const std::uint32_t* const red = red_.data();
  const std::uint32_t* const green = green_.data();
  const std::uint32_t* const blue = blue_.data();
  for (const std::uint32_t row : source_row_) {
    // The product is signed, so a negative stride reads a picture stored bottom row first.
    const std::uint8_t* line = source + static_cast<std::ptrdiff_t>(row) * stride;
    for (int x = first; x < last; ++x) {
      const std::uint8_t* p = line + offset[x];
      const std::uint32_t lum = red[component<Component>(p, 0)] +
                                green[component<Component>(p, 1)] +
                                blue[component<Component>(p, 2)];
      out[x] = static_cast<std::uint8_t>((lum + bias) / divisor);
    }
    out += rule::frame_width;
  }
}

template <typename Component>
void FrameConverter::convert_gray(const std::uint8_t* source, std::ptrdiff_t stride, int first,
                                  int last, std::uint8_t* out) const {
  const std::uint32_t* const offset = column_offset_.data();
  const std::uint8_t* const gray = gray_.data();
  // Source rows repeat when the picture has fewer than 480, and each repeat is converted again.
  for (const std::uint32_t row : source_row_) {
    const std::uint8_t* line = source + static_cast<std::ptrdiff_t>(row) * stride;
    for (int x = first; x < last; ++x) out[x] = gray[component<Component>(line + offset[x], 0)];
    out += rule::frame_width;
  }
}

}  // namespace host
