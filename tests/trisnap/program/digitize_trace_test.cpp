// The whole port conversation of captures on the emulated PC, pinned by
// golden digests: every access, its port, value and bus time. On the
// emulated PC every sample is in time, so the capture never takes anything
// again and its conversation is the plain one of one field per column.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "digitize.h"
#include "emulator/trace.h"
#include "support/digitizer_rig.h"

namespace {

using emulator::BusEvent;
using testing_support::MachineRig;

// FNV-1a over each event's kind, port, value and time, 8 bytes each.
std::uint64_t digest(const std::vector<BusEvent>& events) {
  std::uint64_t h = 1469598103934665603ull;
  auto mix = [&h](std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  for (const BusEvent& e : events) {
    mix(static_cast<std::uint64_t>(e.kind));
    mix(e.port);
    mix(e.value);
    mix(e.time_ns);
  }
  return h;
}

TEST(DigitizeTrace, EmulatedCapturesKeepTheirPortConversation) {
  struct Case {
    const char* name;
    HORIZMODE hmode;
    VERTMODE vmode;
    std::uint16_t first_line, first_pixel, last_line, last_pixel;
    std::size_t events;
    std::uint64_t digest;
  };
  const Case cases[] = {
      {"focus window", LORES, NONINTERLACED, 50, 110, 150, 210, 1657286, 0x46d0caccef831502},
      {"low resolution, first columns", LORES, NONINTERLACED, 0, 0, 200, 24, 406890,
       0x0d4aad25d298871a},
      {"mid resolution, last columns", HIRES, NONINTERLACED, 0, 616, 200, 640, 406890,
       0x2963b9c0a8d3fa5a},
      {"interlaced, first columns", HIRES, INTERLACED, 0, 0, 480, 12, 408167, 0x78555f3d70e30b92},
      {"interlaced, last lines of both fields", HIRES, INTERLACED, 230, 636, 480, 640, 147484,
       0x19db9dc69ee95ad4},
      {"line range reversed", LORES, NONINTERLACED, 30, 0, 2, 3, 52852, 0xd0923626c514e367},
      {"interlaced from line 100", HIRES, INTERLACED, 100, 200, 230, 204, 140628,
       0xfc45e354ac4451ba},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MachineRig rig;
    std::vector<std::uint8_t> buffer(640 * 480);
    IMAGEREQ req{};
    req.PRTBASE = 0x3BC;
    req.HMODE = c.hmode;
    req.VMODE = c.vmode;
    req.PICTBUF = buffer.data();
    req.FIRSTLINE = c.first_line;
    req.FIRSTPIXEL = c.first_pixel;
    req.LASTLINE = c.last_line;
    req.LASTPIXEL = c.last_pixel;
    INITIALIZEDIGITIZER(&req);
    rig.trace_on();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(GETPICTURE(), 255);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "nothing was taken again";
    EXPECT_EQ(RETAKENFIELDS, 0u);
    EXPECT_EQ(rig.trace().events().size(), c.events);
    EXPECT_EQ(digest(rig.trace().events()), c.digest);
  }
}

}  // namespace
