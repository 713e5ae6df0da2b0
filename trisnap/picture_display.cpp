// Drawing a captured picture: DISPLAYPICTDATA1 and DISPLAYPICTDATA2.
#include "picture_display.h"

#include "platform/graphics.h"
#include "trisnap_state.h"
#include "vgagraph.h"

// Both spans are exclusive of the last edge, so a window from pixel 10 to 10 draws nothing.
void DISPLAYPICTDATA1(const std::uint8_t* PICTDATA) {
  const std::uint16_t COLSPAN = static_cast<std::uint16_t>(REQ.LASTPIXEL - REQ.FIRSTPIXEL);
  const std::uint16_t ROWSPAN = static_cast<std::uint16_t>(REQ.LASTLINE - REQ.FIRSTLINE);
  for (std::uint16_t COL = 0; COL < COLSPAN; ++COL) {
    // Columns lie end to end, ROWSPAN bytes apart: with 200 rows, column 3 starts at byte 600. The
    // 32-bit product matters because a large window passes 65,535 bytes.
    const std::uint8_t* COLUMN = PICTDATA + std::uint32_t{ROWSPAN} * COL;
    for (std::uint16_t ROW = 0; ROW < ROWSPAN; ++ROW) {
      PUTPIXEL256(static_cast<std::uint16_t>(COL + COLCENTEROFFSET),
                  static_cast<std::uint16_t>(ROW + ROWCENTEROFFSET), COLUMN[ROW]);
    }
  }
}

void DISPLAYPICTDATA2(const std::uint8_t* PICTDATA) {
  const std::uint16_t COLSPAN = static_cast<std::uint16_t>(REQ.LASTPIXEL - REQ.FIRSTPIXEL);
  const std::uint16_t ROWSPAN = static_cast<std::uint16_t>(REQ.LASTLINE - REQ.FIRSTLINE);
  for (std::uint16_t COL = 0; COL < COLSPAN; ++COL) {
    const std::uint8_t* COLUMN = PICTDATA + std::uint32_t{ROWSPAN} * COL;
    // The shift maps 64 sample levels onto 16 colours: 0 to 3 give 0, and 63 gives 15.
    for (std::uint16_t ROW = 0; ROW < ROWSPAN; ++ROW) putpixel(COL, ROW, COLUMN[ROW] >> 2);
  }
}
