// Fuzz target for the camera's scene images: each input is parsed as a PGM
// or PPM scene. A refused input must come with a reason. Sizes and maximum
// values come from the input, so the parser must never read past it. Where
// the reading here also finds a whole binary PGM or PPM image, the scene's
// samples at a few frame points (whose pixels hold no value above maxval)
// are those worked out from the image bytes:
// the nearest source pixel (column x * W / 640, row y * H / 480), its
// luminance 0.299 R + 0.587 G + 0.114 B (a gray value its own), scaled from
// 0..maxval to 0..255, rounded, shifted right by 2.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "emulator/still_scene.h"

namespace {

// A binary PGM (P5) or PPM (P6) image as this reader finds it.
struct Image {
  bool colour = false;
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  std::uint64_t maxval = 0;
  const std::uint8_t* pixels = nullptr;
};

bool is_space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The header's next number, after white space and comments to the line end.
bool number(std::span<const std::uint8_t> in, std::size_t& pos, std::uint64_t& value) {
  for (;;) {
    while (pos < in.size() && is_space(in[pos])) ++pos;
    if (pos < in.size() && in[pos] == '#') {
      while (pos < in.size() && in[pos] != '\n' && in[pos] != '\r') ++pos;
      continue;
    }
    break;
  }
  const std::size_t start = pos;
  value = 0;
  while (pos < in.size() && in[pos] >= '0' && in[pos] <= '9' && pos - start < 9) {
    value = value * 10 + (in[pos] - '0');
    ++pos;
  }
  return pos > start && (pos == in.size() || !(in[pos] >= '0' && in[pos] <= '9'));
}

std::optional<Image> image_of(std::span<const std::uint8_t> in) {
  if (in.size() < 2 || in[0] != 'P' || (in[1] != '5' && in[1] != '6')) return std::nullopt;
  Image image;
  image.colour = in[1] == '6';
  std::size_t pos = 2;
  if (!number(in, pos, image.width) || !number(in, pos, image.height) ||
      !number(in, pos, image.maxval)) {
    return std::nullopt;
  }
  if (image.width == 0 || image.height == 0 || image.maxval == 0 || image.maxval > 65535) {
    return std::nullopt;
  }
  if (pos >= in.size() || !is_space(in[pos])) return std::nullopt;
  ++pos;
  const std::uint64_t bytes = image.width * image.height * (image.colour ? 3 : 1) *
                              (image.maxval > 255 ? 2 : 1);
  if (in.size() - pos < bytes) return std::nullopt;
  image.pixels = in.data() + pos;
  return image;
}

std::uint64_t component(const Image& image, std::uint64_t index) {
  if (image.maxval <= 255) return image.pixels[index];
  return std::uint64_t{image.pixels[2 * index]} << 8 | image.pixels[2 * index + 1];
}

// Nothing for a pixel with a component above maxval, which no valid image
// holds.
std::optional<std::uint8_t> expected_sample(const Image& image, int x, int y) {
  const std::uint64_t column = static_cast<std::uint64_t>(x) * image.width / 640;
  const std::uint64_t row = static_cast<std::uint64_t>(y) * image.height / 480;
  const std::uint64_t pixel = row * image.width + column;
  // The luminance in thousandths of 0..maxval.
  std::uint64_t luminance;
  if (image.colour) {
    const std::uint64_t r = component(image, 3 * pixel);
    const std::uint64_t g = component(image, 3 * pixel + 1);
    const std::uint64_t b = component(image, 3 * pixel + 2);
    if (r > image.maxval || g > image.maxval || b > image.maxval) return std::nullopt;
    luminance = 299 * r + 587 * g + 114 * b;
  } else {
    const std::uint64_t v = component(image, pixel);
    if (v > image.maxval) return std::nullopt;
    luminance = 1000 * v;
  }
  const std::uint64_t scale = 1000 * image.maxval;
  const std::uint64_t level = (2 * luminance * 255 + scale) / (2 * scale);
  return static_cast<std::uint8_t>(level >> 2);
}

const int points[][2] = {{0, 0}, {639, 479}, {320, 240}, {1, 1}, {637, 3}, {5, 470}, {100, 333}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  std::string error;
  const std::optional<emulator::StillScene> scene = emulator::StillScene::parse(bytes, error);
  if (!scene) {
    if (error.empty()) std::abort();
    return 0;
  }
  const std::optional<Image> image = image_of(bytes);
  if (!image) return 0;
  for (const auto& [x, y] : points) {
    const std::optional<std::uint8_t> expected = expected_sample(*image, x, y);
    if (expected && scene->sample(x, y, 0) != *expected) std::abort();
  }
  return 0;
}
