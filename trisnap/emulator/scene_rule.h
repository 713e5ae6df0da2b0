// How a picture of any size and depth becomes the camera's 640 x 480 frame of
// 6-bit samples. Every scene made from a picture (PGM, PPM, a decoded image
// or video frame, a camera frame) follows this one rule:
//   - nearest neighbour: frame column x shows source column x * W / 640,
//     frame row y source row y * H / 480;
//   - a colour becomes its luminance 0.299 R + 0.587 G + 0.114 B (a gray
//     value is its own luminance), scaled from 0..maxval to 0..255 and
//     rounded once, and the sample is that value shifted right by 2.
#pragma once

#include <cstdint>

namespace emulator::scene_rule {

inline constexpr int frame_width = 640;
inline constexpr int frame_height = 480;

// Luminance weights in thousandths.
inline constexpr std::uint32_t red_weight = 299;
inline constexpr std::uint32_t green_weight = 587;
inline constexpr std::uint32_t blue_weight = 114;
inline constexpr std::uint32_t gray_weight = 1000;

constexpr std::uint32_t source_column(int x, std::uint32_t source_width) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(x) * source_width / frame_width);
}

constexpr std::uint32_t source_row(int y, std::uint32_t source_height) {
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(y) * source_height / frame_height);
}

// The sample (0..63) of a luminance given in thousandths of 0..maxval:
// round(lum * 255 / (1000 * maxval)) >> 2.
constexpr std::uint8_t sample_of(std::uint64_t luminance, std::uint32_t maxval) {
  const std::uint64_t denominator = 2000 * std::uint64_t{maxval};
  return static_cast<std::uint8_t>(((luminance * 255 * 2 + denominator / 2) / denominator) >> 2);
}

}  // namespace emulator::scene_rule
