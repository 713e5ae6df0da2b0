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
#include "realport/port_rig.h"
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

// A capture must come out exact. A computer overloaded beyond what the
// fields allowed for taking samples again can absorb makes the capture say
// INCOMPLETE instead, which claims no picture; such a capture is made once
// more. A picture claimed complete that is not exact always fails.
void check_exact(const Window& w, const char* stalls) {
  SCOPED_TRACE(w.name);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const Outcome out = capture(w, stalls);
    if (out.result == INCOMPLETE && attempt == 1) {
      std::fprintf(stderr, "%s: incomplete, taken once more:\n%s", w.name, out.said.c_str());
      continue;
    }
    EXPECT_EQ(out.result, 255) << out.said;
    EXPECT_EQ(out.mismatch, "");
    if (stalls != nullptr) {
      EXPECT_NE(out.said.find("samples taken again"), std::string::npos);
    }
    return;
  }
}

TEST(PortRealtime, TheCaptureSequenceIsExactOnThisComputer) {
  for (const Window& w : testing_support::capture_sequence)
    if (std::string(w.name) != "focus") check_exact(w, nullptr);
}

TEST(PortRealtime, PausesOfOneTenthToTwoMillisecondsAreTakenAgain) {
  // About one pause every 4 ms of calls, on top of the computer's own.
  check_exact(testing_support::capture_sequence[0], "400,100,2000,4000,7");
}

}  // namespace
