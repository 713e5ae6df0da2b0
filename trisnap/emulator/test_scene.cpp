#include "emulator/test_scene.h"

namespace emulator {
namespace {

// The disc: its radius, the row of its centre, and the column range its
// centre sweeps in one period (there and back).
constexpr int disc_radius = 40;
constexpr int disc_row = 200;
constexpr int disc_left = 200;
constexpr int disc_sweep = 240;
constexpr std::uint64_t disc_period_ns = 4'000'000'000;

}  // namespace

std::uint8_t TestScene::sample(int x, int y, std::uint64_t t_ns) const {
  if (x < 0 || x >= width || y < 0 || y >= height) return 0;
  // The disc's centre sweeps right for half the period and back for the other.
  const std::uint64_t phase = t_ns % disc_period_ns;
  const std::uint64_t half = disc_period_ns / 2;
  const std::uint64_t along = phase < half ? phase : disc_period_ns - phase;
  const int cx = disc_left + static_cast<int>(along * disc_sweep / half);
  const int dx = x - cx;
  const int dy = y - disc_row;
  if (dx * dx + dy * dy <= disc_radius * disc_radius) return 63;
  // Background: the ramp over a checkerboard of 40-pixel squares.
  const int ramp = x * 48 / width;
  const int check = ((x / 40 + y / 40) % 2) * 8;
  return static_cast<std::uint8_t>(ramp + check);
}

}  // namespace emulator
