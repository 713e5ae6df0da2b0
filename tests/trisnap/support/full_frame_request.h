// The request of the capture sequence's last stage, the whole 640x480
// frame, interlaced, through the printer port at 0x3BC, for tests and
// benchmarks that capture from a scene of their own.
#pragma once

#include <cstdint>

#include "digitize.h"
#include "emulator/machine.h"

namespace testing_support {

inline IMAGEREQ full_frame_request(std::uint8_t* picture) {
  IMAGEREQ req{};
  req.COMPUTERTYPE = COMPUTER(5);
  req.PRTBASE = emulator::Machine::printer_base;
  req.HMODE = HIRES;
  req.VMODE = INTERLACED;
  req.NUMBEROFPASSES = 1;
  req.PICTBUF = picture;
  req.LASTLINE = 480;
  req.LASTPIXEL = 640;
  return req;
}

}  // namespace testing_support
