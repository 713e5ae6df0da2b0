// Which kind of picture a PCX header describes, and how a decoded scan line
// of each kind becomes one colour number per pixel.
//
// The header's X2 picks the size (319: 320 x 200; anything else: 640 wide,
// as high as Y2 says); BITPERPIX and NUMOFPLANES then pick the layout:
//   one byte a pixel     the 256-colour kind: colour number = byte
//   1-bit planes         plane k holds bit k of the colour number (one plane
//                        is a black-and-white picture)
//   4-bit packed         two pixels a byte, the left one in the high half
//   three byte planes    a line of red, then green, then blue bytes; shown as
//                        the 6-bit gray level of its luminance on the
//                        program's 64-gray palette
// Other layouts are not shown: there is no screen mode that shows them as
// they are.
#include "pcx/pcx_module.h"

namespace {

constexpr std::uint8_t BITPLANELAYOUT = 1;
constexpr std::uint8_t PACKEDLAYOUT = 4;
constexpr std::uint8_t BYTELAYOUT = 8;
constexpr std::uint8_t MOSTCOLORPLANES = 4;
constexpr std::uint8_t RGBPLANES = 3;

}  // namespace

PCXKIND PICTUREKIND() {
  const std::uint8_t BITS = PCXDATA.PCXHEADER.BITPERPIX;
  const std::uint8_t PLANES = PCXDATA.INFO.NUMOFPLANES;
  if (PCXDATA.PCXHEADER.X2 == 319) {
    if (BITS == BITPLANELAYOUT && PLANES >= 1 && PLANES <= MOSTCOLORPLANES)
      return PCXKIND::BITPLANES;
    if (BITS == PACKEDLAYOUT && PLANES == 1) return PCXKIND::PACKEDNIBBLES;
    if (BITS == BYTELAYOUT && PLANES == RGBPLANES) return PCXKIND::RGBPLANES;
    // One plane of any other depth is read a byte a pixel, as the writer's
    // 320-wide pictures are; packed 2-bit pixels are not.
    if (PLANES == 1 && BITS != 2) return PCXKIND::COLORNUMBERS;
    return PCXKIND::UNSUPPORTED;
  }
  // 640 wide: the 16-colour modes show no picture of a byte a pixel, nor
  // packed 2-bit pixels; every other layout is read as bit planes.
  if (BITS == PACKEDLAYOUT && PLANES == 1) return PCXKIND::PACKEDNIBBLES;
  if (BITS == BYTELAYOUT || (BITS == 2 && PLANES == 1)) return PCXKIND::UNSUPPORTED;
  return PCXKIND::BITPLANES;
}

void PACKEDTOCOLORNUMBERS(const std::uint8_t* LINE, std::uint16_t LINEBYTES, std::uint8_t* PIXELS,
                          std::uint16_t COUNT) {
  for (std::uint16_t X = 0; X < COUNT; ++X) {
    const std::uint16_t BYTE = X / 2;
    const std::uint8_t PAIR = BYTE < LINEBYTES ? LINE[BYTE] : 0;
    PIXELS[X] = static_cast<std::uint8_t>((X % 2 == 0 ? PAIR >> 4 : PAIR) & 0x0F);
  }
}

void RGBTOGRAYLEVELS(const std::uint8_t* LINE, std::uint16_t PLANEBYTES, std::uint8_t* PIXELS,
                     std::uint16_t COUNT) {
  const std::uint8_t* RED = LINE;
  const std::uint8_t* GREEN = LINE + PLANEBYTES;
  const std::uint8_t* BLUE = LINE + 2 * std::uint32_t{PLANEBYTES};
  for (std::uint16_t X = 0; X < COUNT; ++X) {
    if (X >= PLANEBYTES) {
      PIXELS[X] = 0;
      continue;
    }
    // Luminance 0.299 R + 0.587 G + 0.114 B rounded to 0..255, then its top
    // six bits.
    const std::uint32_t LUMA = (299u * RED[X] + 587u * GREEN[X] + 114u * BLUE[X] + 500u) / 1000u;
    PIXELS[X] = static_cast<std::uint8_t>(LUMA >> 2);
  }
}
