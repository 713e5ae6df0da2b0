#include "emulator/still_scene.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#include "emulator/scene_rule.h"

namespace emulator {

namespace {

// The largest image a scene file may hold; anything bigger is refused before
// it is read.
constexpr std::uint64_t max_scene_file_bytes = 256ull << 20;

class HeaderReader {
 public:
  explicit HeaderReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // Skips whitespace and comments, then reads a decimal number of at most
  // five digits; false when there is none.
  bool number(std::uint32_t& value) {
    skip_space();
    std::size_t digits = 0;
    value = 0;
    while (pos_ < bytes_.size() && bytes_[pos_] >= '0' && bytes_[pos_] <= '9') {
      if (++digits > 5) return false;
      value = value * 10 + (bytes_[pos_++] - '0');
    }
    return digits > 0;
  }

  // The single whitespace byte that ends the header.
  bool end_of_header() {
    if (pos_ >= bytes_.size() || !is_space(bytes_[pos_])) return false;
    ++pos_;
    return true;
  }

  std::size_t position() const { return pos_; }

 private:
  static bool is_space(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  }

  void skip_space() {
    while (pos_ < bytes_.size()) {
      if (is_space(bytes_[pos_])) {
        ++pos_;
      } else if (bytes_[pos_] == '#') {
        while (pos_ < bytes_.size() && bytes_[pos_] != '\n' && bytes_[pos_] != '\r') ++pos_;
      } else {
        break;
      }
    }
  }

  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 2;  // past the magic number
};

}  // namespace

StillScene::StillScene(std::vector<std::uint8_t> samples) : samples_(std::move(samples)) {
  samples_.resize(static_cast<std::size_t>(width) * height, 0);
  for (std::uint8_t& s : samples_) s &= 0x3F;
}

StillScene::StillScene(std::vector<std::uint8_t> samples, SixBitSamples)
    : samples_(std::move(samples)) {}

bool StillScene::begins_image(std::span<const std::uint8_t> start) {
  return start.size() >= 2 && start[0] == 'P' && (start[1] == '5' || start[1] == '6');
}

std::optional<StillScene> StillScene::parse(std::span<const std::uint8_t> bytes,
                                            std::string& error) {
  if (!begins_image(bytes)) {
    error = "not a binary PGM (P5) or PPM (P6) image";
    return std::nullopt;
  }
  const unsigned channels = bytes[1] == '6' ? 3 : 1;
  HeaderReader header(bytes);
  std::uint32_t w = 0, h = 0, maxval = 0;
  if (!header.number(w) || !header.number(h) || !header.number(maxval) || !header.end_of_header()) {
    error = "damaged image header";
    return std::nullopt;
  }
  if (w == 0 || h == 0 || maxval == 0 || maxval > 65535) {
    error = "image size or maximum value out of range";
    return std::nullopt;
  }
  const std::uint64_t sample_bytes = maxval > 255 ? 2 : 1;
  const std::uint64_t needed = std::uint64_t{w} * h * channels * sample_bytes;
  if (bytes.size() - header.position() < needed) {
    error = "image data too short";
    return std::nullopt;
  }

  const std::uint8_t* raster = bytes.data() + header.position();
  auto component = [&](std::uint64_t index) -> std::uint64_t {
    if (sample_bytes == 1) return raster[index];
    return std::uint64_t{raster[2 * index]} << 8 | raster[2 * index + 1];
  };
  auto sample_at = [&](std::uint64_t sx, std::uint64_t sy) -> std::uint8_t {
    const std::uint64_t index = (sy * w + sx) * channels;
    const std::uint64_t lum = channels == 1 ? scene_rule::gray_weight * component(index)
                                            : scene_rule::red_weight * component(index) +
                                                  scene_rule::green_weight * component(index + 1) +
                                                  scene_rule::blue_weight * component(index + 2);
    // A component above maxval would give more than six bits.
    return static_cast<std::uint8_t>(scene_rule::sample_of(lum, maxval) & 0x3F);
  };

  // Each source pixel is worked out once: a frame row that shows the same
  // source row as the one above it is a copy of it, and within a row a
  // column that shows the same source column as its left neighbour repeats
  // its sample.
  std::array<std::uint32_t, width> columns;
  for (int x = 0; x < width; ++x) columns[x] = scene_rule::source_column(x, w);
  std::vector<std::uint8_t> samples(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = samples.data() + static_cast<std::size_t>(y) * width;
    const std::uint32_t sy = scene_rule::source_row(y, h);
    if (y > 0 && sy == scene_rule::source_row(y - 1, h)) {
      std::memcpy(row, row - width, width);
      continue;
    }
    row[0] = sample_at(columns[0], sy);
    for (int x = 1; x < width; ++x) {
      row[x] = columns[x] == columns[x - 1] ? row[x - 1] : sample_at(columns[x], sy);
    }
  }
  return StillScene(std::move(samples), SixBitSamples{});
}

std::optional<StillScene> StillScene::load(const std::string& path, std::string& error) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = "cannot be opened";
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  std::size_t got = 0;
  while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
    if (bytes.size() + got > max_scene_file_bytes) {
      error = "too large";
      return std::nullopt;
    }
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  if (std::ferror(file.get())) {
    error = "cannot be read";
    return std::nullopt;
  }
  return parse(bytes, error);
}

}  // namespace emulator
