// What the camera sees: a 640 x 480 frame of 6-bit samples, still or moving.
//
// A scene is either an image (a binary PGM or PPM, or samples given
// directly) or the built-in test scene, whose bright disc moves to and fro
// across a patterned background so that a live picture visibly changes.
//
// Images are fitted to the frame by nearest neighbour (source x = x * W /
// 640, source y = y * H / 480); a colour becomes its luminance
// 0.299 R + 0.587 G + 0.114 B, scaled to 0..255 and rounded once, and the
// sample is that value shifted right by 2.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {

class Scene {
 public:
  static constexpr int width = 640;
  static constexpr int height = 480;

  // The built-in moving test scene.
  static Scene test_scene();
  // A still scene of width * height samples, row by row; samples keep their
  // low six bits, and missing ones are black.
  static Scene still(std::vector<std::uint8_t> samples);
  // A still scene from the bytes of a binary PGM (P5) or PPM (P6) image;
  // on failure nothing and a message in error.
  static std::optional<Scene> parse(std::span<const std::uint8_t> bytes, std::string& error);
  // The same from a file.
  static std::optional<Scene> load(const std::string& path, std::string& error);

  // The sample (0..63) at frame column x, row y at time t_ns; 0 outside the
  // frame.
  std::uint8_t sample(int x, int y, std::uint64_t t_ns) const {
    if (x < 0 || x >= width || y < 0 || y >= height) return 0;
    if (samples_.empty()) return test_sample(x, y, t_ns);
    return samples_[static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x)];
  }

  bool moving() const { return samples_.empty(); }

 private:
  Scene() = default;
  static std::uint8_t test_sample(int x, int y, std::uint64_t t_ns);

  std::vector<std::uint8_t> samples_;  // row by row; empty for the test scene
};

}  // namespace platform
