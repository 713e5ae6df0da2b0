// DIGITIZE's probe of the digitizer on an emulated PC, whose camera keeps the
// model's time exactly and whose program is never paused: every field found
// and placed, the syncs' moments as far apart as the camera's fields and
// lines, every sample in time; and without a digitizer, a status that never
// moves and a bounded wait.
#include <gtest/gtest.h>

#include <cstdint>

#include "digitize.h"
#include "emulator/camera.h"
#include "platform/ports.h"
#include "realport/probe_verdict.h"
#include "support/digitizer_rig.h"

namespace {

using testing_support::MachineRig;

constexpr std::uint64_t field = emulator::CameraSignal::field_ns;
constexpr std::uint64_t line = 2 * emulator::CameraSignal::half_line_ns;

void initialize(IMAGEREQ& req) {
  req.PRTBASE = 0x3BC;
  INITIALIZEDIGITIZER(&req);
}

TEST(DigitizeProbe, AnEmulatedDigitizerAnswersOnTheModelsTime) {
  MachineRig rig;
  IMAGEREQ req{};
  initialize(req);
  realport::ProbeMeasures m;
  EXPECT_EQ(PROBEDIGITIZER(10, &m), 255);
  EXPECT_TRUE(m.signal_moved);
  EXPECT_EQ(m.fields_wanted, 10);
  EXPECT_EQ(m.fields_seen, 10);
  EXPECT_EQ(m.fields_placed, 10);
  EXPECT_EQ(m.samples, 10u * realport::field_lines);
  EXPECT_EQ(m.late, 0u);
  EXPECT_GT(m.quickest_sample_ns, 0u);
  EXPECT_LT(m.quickest_sample_ns, realport::in_time_ns);
  // One field apart each, seen to within the reads around them.
  ASSERT_EQ(m.rises.count, 10u);
  for (std::size_t i = 1; i < m.rises.count; ++i)
    EXPECT_NEAR(static_cast<double>(m.rises.at[i] - m.rises.at[i - 1]), field, 2'000) << i;
  // A whole field's syncs, nearly all of them line syncs one line apart.
  ASSERT_GT(m.syncs.count, 250u);
  EXPECT_NEAR(realport::repeat_ns(m.syncs.seen(), realport::median_spacing_ns(m.syncs.seen())),
              line, line * 0.0001);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST(DigitizeProbe, FieldsAskedBeyondTheMostAreCut) {
  MachineRig rig;
  IMAGEREQ req{};
  initialize(req);
  realport::ProbeMeasures m;
  EXPECT_EQ(PROBEDIGITIZER(1000, &m), 255);
  EXPECT_EQ(m.fields_wanted, realport::most_probe_fields);
  EXPECT_EQ(m.fields_seen, realport::most_probe_fields);
}

TEST(DigitizeProbe, WithoutADigitizerTheStatusNeverMovesAndTheWaitEnds) {
  MachineRig rig(testing_support::patterned_scene(), false);
  IMAGEREQ req{};
  initialize(req);
  realport::ProbeMeasures m;
  const std::uint64_t begun = rig.clock().now_ns();
  EXPECT_EQ(PROBEDIGITIZER(10, &m), NORESPONSE);
  EXPECT_FALSE(m.signal_moved);
  EXPECT_EQ(m.first_status, 0x7F);
  EXPECT_GE(m.watched_ns, platform::wait_limit_ns);
  EXPECT_LT(rig.clock().now_ns() - begun, 2 * platform::wait_limit_ns);
  EXPECT_EQ(m.fields_seen, 0);
  EXPECT_TRUE(platform::interrupts_enabled());
}

TEST(DigitizeProbe, NothingIsAskedBeforeTheDigitizerIsInitialized) {
  MachineRig rig;
  realport::ProbeMeasures m;
  m.fields_seen = 7;
  EXPECT_EQ(PROBEDIGITIZER(10, &m), 0);
  EXPECT_EQ(m.fields_seen, 0);
  EXPECT_FALSE(m.signal_moved);
}

}  // namespace
