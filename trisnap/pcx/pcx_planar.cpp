// Planar scan lines and colour numbers, both ways: the two conversions the
// reader and the writer make for every line of a 640-wide picture. Plane k
// of a line holds bit k of each pixel's colour number, pixel x in byte x / 8
// at bit 7 - (x mod 8). Both work eight pixels at a time through a table and
// keep to the bounds their callers give; neither touches the module state.
#include <array>
#include <cstring>

#include "pcx/pcx_module.h"

namespace {

// Colour numbers are bytes, so planes from 8 on add no bit to them.
constexpr std::uint16_t MAXCOLORPLANES = 8;

// For each plane byte, its eight pixels as eight bytes of 0 or 1 in memory
// order on this little-endian host (bit 7, the leftmost pixel, first), so
// that one plane byte adds its bit to eight colour numbers with one shift and
// one OR.
constexpr auto SPREADBITS = [] {
  std::array<std::uint64_t, 256> TABLE{};
  for (unsigned V = 0; V < 256; ++V) {
    for (unsigned I = 0; I < 8; ++I) {
      TABLE[V] |= std::uint64_t{(V >> (7 - I)) & 1u} << (8 * I);
    }
  }
  return TABLE;
}();

// Bit 7 of byte P of PLANEBITS[C] is bit P of colour number C. Eight
// pixels' entries, the Nth shifted right by N, add up to the eight bytes
// those pixels give planes 0 to 7.
constexpr std::array<std::uint64_t, 256> PLANEBITS = [] {
  std::array<std::uint64_t, 256> TABLE{};
  for (unsigned COLOR = 0; COLOR < 256; ++COLOR)
    for (unsigned PLANE = 0; PLANE < 8; ++PLANE)
      if (((COLOR >> PLANE) & 1u) != 0) TABLE[COLOR] |= std::uint64_t{0x80} << (8 * PLANE);
  return TABLE;
}();

}  // namespace

void PLANARTOCOLORNUMBERS(const std::uint8_t* LINE, std::uint16_t PLANES, std::uint16_t PLANEBYTES,
                          std::uint8_t* PIXELS) {
  if (PLANES > MAXCOLORPLANES) PLANES = MAXCOLORPLANES;
  for (std::uint16_t PLANE = 0; PLANE < PLANES; ++PLANE) {
    const std::uint8_t* PLANELINE = LINE + std::uint32_t{PLANE} * PLANEBYTES;
    for (std::uint16_t B = 0; B < PLANEBYTES; ++B) {
      std::uint64_t EIGHT;
      std::memcpy(&EIGHT, PIXELS + 8 * B, sizeof EIGHT);
      EIGHT |= SPREADBITS[PLANELINE[B]] << PLANE;
      std::memcpy(PIXELS + 8 * B, &EIGHT, sizeof EIGHT);
    }
  }
}

void COLORNUMBERSTOPLANAR(const std::uint8_t* PIXELS, std::uint16_t COUNT, std::uint16_t PLANES,
                          std::uint16_t PLANEBYTES, std::uint8_t (&LINE)[SCANLINESIZE]) {
  std::memset(LINE, 0, sizeof LINE);
  const unsigned USED = PLANES < MAXCOLORPLANES ? PLANES : MAXCOLORPLANES;
  for (std::uint32_t X = 0; X < COUNT; X += 8) {
    const std::uint32_t N = COUNT - X < 8 ? COUNT - X : 8;
    std::uint64_t BITS = 0;
    for (std::uint32_t I = 0; I < N; ++I) BITS |= PLANEBITS[PIXELS[X + I]] >> I;
    for (unsigned PLANE = 0; PLANE < USED; ++PLANE) {
      const std::uint32_t OFFSET = PLANE * std::uint32_t{PLANEBYTES} + X / 8;
      if (OFFSET < SCANLINESIZE) LINE[OFFSET] |= static_cast<std::uint8_t>(BITS >> (8 * PLANE));
    }
  }
}
