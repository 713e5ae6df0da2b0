// Captures through the simulated digitizer, checked against the camera model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "digitize.h"
#include "emulator/camera.h"
#include "platform/ports.h"
#include "emulator/scene.h"
#include "support/capture_check.h"
#include "support/digitizer_rig.h"

namespace {

using testing_support::MachineRig;

using testing_support::capture_sequence;
using testing_support::columns_of;
using testing_support::request_for;
using testing_support::rows_of;
using testing_support::Window;

// Captures the window right after INITIALIZEDIGITIZER and compares every
// byte with the camera model; also checks that nothing is written past the
// picture, that no sample exceeds 63 and how many fields the capture took.
void check_capture(const Window& w) {
  SCOPED_TRACE(w.name);
  MachineRig rig;
  const int width = columns_of(w), height = rows_of(w);
  // A guard band past the picture shows nothing is written beyond it.
  std::vector<std::uint8_t> buffer(width * height + 64, 0xEE);
  IMAGEREQ req = request_for(w, buffer.data());
  INITIALIZEDIGITIZER(&req);
  const std::uint64_t start = rig.clock().now_ns();
  ASSERT_EQ(GETPICTURE(), 255);
  // The fields the capture reached into, the last one only in part.
  const std::uint64_t field = emulator::CameraSignal::field_ns;
  const std::uint64_t fields = (rig.clock().now_ns() - start + field - 1) / field;

  EXPECT_EQ(testing_support::mismatches(rig.machine().scene(), w, buffer), "");
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.begin() + width * height,
                          [](std::uint8_t b) { return b <= 63; }));
  EXPECT_TRUE(std::all_of(buffer.begin() + width * height, buffer.end(),
                          [](std::uint8_t b) { return b == 0xEE; }));
  // One extra field for the first column's full synchronisation.
  const std::uint64_t per_column = w.vmode == INTERLACED ? 2 : 1;
  EXPECT_EQ(fields, per_column * width + 1) << "fields taken";
}

TEST(DigitizeCapture, CaptureSequenceRequestsHoldTheCameraModelsSamples) {
  for (const Window& w : capture_sequence) check_capture(w);
}

TEST(DigitizeCapture, UnusualWindowsFollowTheSameRules) {
  const Window windows[] = {
      {"pixel range empty", LORES, NONINTERLACED, 10, 30, 20, 30},
      {"pixel range reversed", HIRES, NONINTERLACED, 0, 100, 5, 50},
      {"line range empty", HIRES, NONINTERLACED, 20, 0, 20, 4},
      {"line range reversed", LORES, NONINTERLACED, 30, 0, 2, 3},
      {"interlaced line range empty", HIRES, INTERLACED, 10, 0, 20, 3},
      {"interlaced from line 100", HIRES, INTERLACED, 100, 200, 230, 204},
      {"vertical mode 2 is not interlaced", HIRES, VERTMODE(2), 0, 0, 10, 4},
      {"horizontal mode 2 is high resolution", HORIZMODE(2), NONINTERLACED, 0, 600, 10, 640},
      {"last low resolution columns", LORES, NONINTERLACED, 230, 316, 240, 320},
      {"last lines of both fields", HIRES, INTERLACED, 230, 636, 480, 640},
      {"past the camera's columns", HIRES, NONINTERLACED, 0, 638, 4, 643},
  };
  for (const Window& w : windows) check_capture(w);
}

TEST(DigitizeCapture, InterlacedCaptureReproducesAFullFrameScene) {
  std::string error;
  std::optional<emulator::StillScene> scene = emulator::StillScene::load(testing_support::test_card_file(), error);
  ASSERT_TRUE(scene) << error;
  MachineRig rig(std::move(*scene));
  std::vector<std::uint8_t> buffer(640 * 480, 0xEE);
  IMAGEREQ req = request_for({"high", HIRES, INTERLACED, 0, 0, 480, 640}, buffer.data());
  INITIALIZEDIGITIZER(&req);
  ASSERT_EQ(GETPICTURE(), 255);
  int mismatches = 0;
  for (int x = 0; x < 640 && mismatches < 5; ++x)
    for (int y = 0; y < 480 && mismatches < 5; ++y) {
      const int want = ((7 * x + 13 * y) & 0xFF) >> 2;
      if (buffer[x * 480 + y] != want) {
        ADD_FAILURE() << "column " << x << " row " << y << ": " << int(buffer[x * 480 + y])
                      << " instead of " << want;
        ++mismatches;
      }
    }
}

TEST(DigitizeCapture, CaptureStartedLaterMayBeginOnAnOddField) {
  // Half a field after the initialisation the first full field after the
  // count is odd, so an interlaced column takes its even rows from an odd
  // field: the rows come out swapped in pairs, as on real hardware.
  MachineRig rig;
  std::vector<std::uint8_t> buffer(2 * 20, 0);
  IMAGEREQ req = request_for({"late", HIRES, INTERLACED, 0, 300, 20, 302}, buffer.data());
  INITIALIZEDIGITIZER(&req);
  rig.machine().bus().pause_ns(emulator::CameraSignal::field_ns / 2);
  ASSERT_EQ(GETPICTURE(), 255);
  const emulator::Scene& scene = rig.machine().scene();
  for (int y = 0; y < 20; ++y) {
    const int row = y % 2 == 0 ? y - 1 : y + 1;  // odd field lines first, then even
    EXPECT_EQ(buffer[y], scene.sample(300, row, 0)) << "row " << y;
  }
}

TEST(DigitizeCapture, SyncsPerFieldCountsEveryShortPulseOfACameraField) {
  // From the end of the broad pulses (half-line 12): five equalizing pulses,
  // 254 horizontal syncs (half-lines 18 to 524), six equalizing pulses of the
  // next field; 7 + 265.
  MachineRig rig;
  std::vector<std::uint8_t> buffer(16);
  IMAGEREQ req = request_for({"tiny", HIRES, NONINTERLACED, 0, 0, 4, 4}, buffer.data());
  INITIALIZEDIGITIZER(&req);
  EXPECT_EQ(SYNCSPERFIELD(), 272);
  EXPECT_EQ(SYNCSPERFIELD(), 272);
  ASSERT_EQ(GETPICTURE(), 255);
  EXPECT_EQ(SYNCSPERFIELD(), 272);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST(DigitizeCapture, WithoutADigitizerEveryCaptureGivesUp) {
  MachineRig rig(testing_support::patterned_scene(), false);
  std::vector<std::uint8_t> buffer(10000, 0xEE);
  IMAGEREQ req = request_for(capture_sequence[0], buffer.data());
  INITIALIZEDIGITIZER(&req);
  ::testing::internal::CaptureStderr();
  for (int i = 0; i < 2; ++i) {
    const std::uint64_t start = rig.clock().now_ns();
    EXPECT_EQ(GETPICTURE(), NORESPONSE);
    const std::uint64_t spent = rig.clock().now_ns() - start;
    EXPECT_GE(spent, platform::wait_limit_ns);
    EXPECT_LT(spent, platform::wait_limit_ns + 1'000'000);
    EXPECT_TRUE(platform::interrupts_enabled());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "")
      << "the capture's caller reports the failure";
  EXPECT_EQ(SYNCSPERFIELD(), 0);
}

}  // namespace
