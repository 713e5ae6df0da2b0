// A still scene: samples given directly, or an image read from the bytes of
// a binary PGM (P5) or PPM (P6) file.
//
// Images become samples by the scene rule (scene_rule.h): nearest
// neighbour, luminance rounded once, shifted right by 2.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "emulator/scene.h"

namespace emulator {

class StillScene final : public Scene {
 public:
  // width * height samples, row by row; samples keep their low six bits,
  // and missing ones are black.
  explicit StillScene(std::vector<std::uint8_t> samples);

  // Whether bytes that begin a file are the start of a binary PGM or PPM
  // image, the kind this scene reads.
  static bool begins_image(std::span<const std::uint8_t> start);
  // From the bytes of a binary PGM or PPM image; on failure nothing and a
  // message in error.
  static std::optional<StillScene> parse(std::span<const std::uint8_t> bytes, std::string& error);
  // The same from a file.
  static std::optional<StillScene> load(const std::string& path, std::string& error);

  std::uint8_t sample(int x, int y, std::uint64_t) const override {
    if (x < 0 || x >= width || y < 0 || y >= height) return 0;
    return samples_[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }
  bool moving() const override { return false; }

 private:
  // A whole frame of samples already within six bits.
  struct SixBitSamples {};
  StillScene(std::vector<std::uint8_t> samples, SixBitSamples);

  std::vector<std::uint8_t> samples_;  // row by row
};

}  // namespace emulator
