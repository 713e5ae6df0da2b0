/*
 * Turns a coordinate pair into a byte offset in video memory and accesses it directly, without
 * checking the range.
 */
#include "vgagraph.h"

#include "platform/bios.h"

void PUTPIXEL256(std::uint16_t X, std::uint16_t Y, std::uint16_t COLOR) {
  // X 5 and Y 2 give 645; X 320 on row 0 gives the first pixel of row 1.
  const std::uint16_t OFFSET = static_cast<std::uint16_t>(Y * 320 + X);
  bios::video_segment_a000()[OFFSET] = static_cast<std::uint8_t>(COLOR);
}

std::uint16_t GETPIXEL256(std::uint16_t X, std::uint16_t Y) {
  const std::uint16_t OFFSET = static_cast<std::uint16_t>(Y * 320 + X);
  return bios::video_segment_a000()[OFFSET];
}
