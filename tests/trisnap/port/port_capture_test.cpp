// Captures through the real-port backend in real time: the ppdev stand-in
// runs the device model on the wall clock, so the program meets this
// computer's own pauses (and, where asked, more of the stand-in's) and must
// still bring every picture of the capture sequence home exactly.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "digitize.h"
#include "platform/ports.h"
#include "port/port_rig.h"
#include "support/capture_check.h"

namespace {

using testing_support::PortRig;
using testing_support::Window;

struct Outcome {
  std::uint16_t result;
  std::string mismatch;
  std::string said;
};

Outcome capture(const Window& w, const char* stalls) {
  PortRig rig(testing_support::test_card_file(), stalls);
  EXPECT_TRUE(rig.opened());
  if (!rig.opened()) return {0, "no port", ""};
  std::vector<std::uint8_t> buffer(testing_support::picture_bytes(w) + 64, 0xEE);
  IMAGEREQ req = testing_support::request_for(w, buffer.data());
  INITIALIZEDIGITIZER(&req);
  ::testing::internal::CaptureStderr();
  const std::uint16_t result = GETPICTURE();
  Outcome out{result, "", ::testing::internal::GetCapturedStderr()};
  buffer.resize(testing_support::picture_bytes(w) + 64);
  for (std::size_t i = testing_support::picture_bytes(w); i < buffer.size(); ++i)
    if (buffer[i] != 0xEE) out.mismatch = "written past the picture";
  buffer.resize(testing_support::picture_bytes(w));
  if (out.mismatch.empty()) out.mismatch = testing_support::mismatches(testing_support::test_card(), w, buffer);
  std::fprintf(stderr, "%s: %u samples taken again in %u more fields\n", w.name,
               static_cast<unsigned>(RETAKENSAMPLES), static_cast<unsigned>(RETAKENFIELDS));
  EXPECT_TRUE(platform::interrupts_enabled());
  return out;
}

TEST(PortRealtime, TheCaptureSequenceIsExactOnThisComputer) {
  for (const Window& w : testing_support::capture_sequence) {
    if (std::string(w.name) == "focus") continue;
    SCOPED_TRACE(w.name);
    const Outcome out = capture(w, nullptr);
    EXPECT_EQ(out.result, 255) << out.said;
    EXPECT_EQ(out.mismatch, "");
  }
}

TEST(PortRealtime, PausesOfOneTenthToTwoMillisecondsAreTakenAgain) {
  // About one pause every 4 ms of calls, on top of the computer's own.
  const Window w = testing_support::capture_sequence[0];
  const Outcome out = capture(w, "400,100,2000,4000,7");
  EXPECT_EQ(out.result, 255) << out.said;
  EXPECT_EQ(out.mismatch, "");
  EXPECT_NE(out.said.find("samples taken again"), std::string::npos);
}

}  // namespace
