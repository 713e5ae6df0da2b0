// The digitizer device and its camera signal, driven register by register.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "emulator/camera.h"
#include "emulator/clock.h"
#include "emulator/digitizer.h"
#include "support/digitizer_rig.h"

namespace {

using emulator::CameraSignal;
using emulator::Clock;
using emulator::Digitizer;

constexpr std::uint64_t HL = CameraSignal::half_line_ns;

TEST(CameraSignal, SyncLevelFollowsTheFieldsPulses) {
  struct Case {
    std::uint32_t half_line;
    std::uint64_t offset_ns;
    bool low;
  };
  const Case cases[] = {
      {0, 0, true},       {0, 2'299, true},   {0, 2'300, false},  {5, 2'000, true},
      {5, 2'400, false},  {6, 0, true},       {6, 27'099, true},  {6, 27'100, false},
      {11, 20'000, true}, {11, 30'000, false}, {12, 2'000, true}, {12, 10'000, false},
      {17, 1'000, true},  {18, 4'699, true},  {18, 4'700, false}, {19, 1'000, false},
      {40, 100, true},    {41, 100, false},   {524, 4'000, true},
  };
  for (const Case& c : cases) {
    CameraSignal camera;
    // The same in the first field and three fields later.
    for (std::uint64_t field : {0u, 3u})
      EXPECT_EQ(camera.sync_low(field * CameraSignal::field_ns + c.half_line * HL + c.offset_ns),
                c.low)
          << "half-line " << c.half_line << " +" << c.offset_ns << " field " << field;
  }
}

TEST(CameraSignal, FallingEdgesStartEveryEqualizingAndBroadHalfLineAndEveryOtherLater) {
  CameraSignal camera;
  const std::uint64_t F = CameraSignal::field_ns;
  EXPECT_EQ(camera.next_falling_edge_after(0), HL);
  EXPECT_EQ(camera.next_falling_edge_after(16 * HL + 5), 17 * HL);
  EXPECT_EQ(camera.next_falling_edge_after(17 * HL), 18 * HL);
  EXPECT_EQ(camera.next_falling_edge_after(18 * HL), 20 * HL);
  EXPECT_EQ(camera.next_falling_edge_after(19 * HL + 7), 20 * HL);
  EXPECT_EQ(camera.next_falling_edge_after(524 * HL), F);
  EXPECT_EQ(camera.next_falling_edge_after(F + 3), F + HL);
}

TEST(CameraSignal, LinesCarryInterleavedFrameRows) {
  CameraSignal camera;
  const std::uint64_t F = CameraSignal::field_ns;
  struct Case {
    std::uint64_t t;
    int row;
  };
  // Field 0 is even, field 1 odd.
  const Case cases[] = {
      {39 * HL, -1},         {40 * HL, 0},          {41 * HL + 900, 0},   {42 * HL, 2},
      {518 * HL, 478},       {520 * HL, -1},        {F + 40 * HL, -1},    {F + 42 * HL, 1},
      {F + 520 * HL, 479},   {F + 522 * HL, -1},    {2 * F + 44 * HL, 4},
  };
  for (const Case& c : cases) EXPECT_EQ(camera.frame_row(c.t), c.row) << c.t;
  EXPECT_FALSE(camera.odd_field(10));
  EXPECT_TRUE(camera.odd_field(F + 10));
}

TEST(CameraSignal, GenlockRestartsAnOddField) {
  CameraSignal camera;
  const std::uint64_t t = 5 * CameraSignal::field_ns / 3;  // inside an odd field's lines
  camera.genlock(t);
  EXPECT_TRUE(camera.odd_field(t));
  EXPECT_TRUE(camera.sync_low(t + 6 * HL + 100));
  EXPECT_EQ(camera.frame_row(t + 42 * HL), 1);
  EXPECT_FALSE(camera.odd_field(t + CameraSignal::field_ns));
  EXPECT_EQ(camera.frame_row(t + CameraSignal::field_ns + 42 * HL), 2);
}

// A digitizer alone, on its own clock, written to as the port would.
class DigitizerAlone : public ::testing::Test {
 protected:
  DigitizerAlone() : scene_(testing_support::patterned_scene()), digitizer_(clock_, scene_) {
    clock_.set_realtime(false);
    // The port at rest with the first column's count sent.
    digitizer_.control_written(0x0B);
    send_count(47);
  }

  void control(std::uint8_t value, std::uint64_t after_ns = 1000) {
    clock_.advance_ns(after_ns);
    digitizer_.control_written(value);
  }

  // Writes a control value at time t_ns (not earlier than now).
  void control_at(std::uint8_t value, std::uint64_t t_ns) {
    control(value, t_ns - clock_.now_ns());
  }

  void send_count(std::uint16_t count) {
    digitizer_.data_written(static_cast<std::uint8_t>(count & 0xFF));
    for (int v : {0x0A, 0x0B}) control(static_cast<std::uint8_t>(v));
    digitizer_.data_written(static_cast<std::uint8_t>(count >> 8));
    for (int v : {0x03, 0x02, 0x03, 0x09, 0x0B}) control(static_cast<std::uint8_t>(v));
  }

  bool low() { return (digitizer_.status() & 0x08) == 0; }

  Clock clock_;
  emulator::StillScene scene_;
  Digitizer digitizer_;
};

TEST_F(DigitizerAlone, StrobesLatchTheCountAndAutoFeedCommitsIt) {
  send_count(0x0123);
  EXPECT_EQ(digitizer_.pixel_count(), 0x0123);
  // A strobe alone changes only the latched byte; the next commit takes it.
  digitizer_.data_written(0x02);
  control(0x03);
  control(0x02);
  control(0x03);
  EXPECT_EQ(digitizer_.pixel_count(), 0x0123);
  control(0x01);
  EXPECT_EQ(digitizer_.pixel_count(), 0x0223);
}

TEST_F(DigitizerAlone, CommittingCountZeroGenlocksTheCamera) {
  clock_.advance_ns(3 * CameraSignal::field_ns + 123'456);
  send_count(0);
  const std::uint64_t lock = clock_.now_ns() - 1000;  // at the 0x09 write
  EXPECT_TRUE(digitizer_.camera().odd_field(lock));
  EXPECT_TRUE(digitizer_.camera().sync_low(lock + 6 * HL + 1000));
  EXPECT_FALSE(digitizer_.camera().sync_low(lock + 7 * HL - 1000));
}

TEST_F(DigitizerAlone, RecommittingCountZeroLeavesTheCameraRunning) {
  send_count(0);
  const std::uint64_t lock = clock_.now_ns() - 1000;  // at the 0x09 write
  // The acknowledge pulses of line events commit the same bytes again.
  control_at(0x01, lock + 300 * HL);
  control(0x0B);
  EXPECT_EQ(digitizer_.pixel_count(), 0);
  EXPECT_TRUE(digitizer_.camera().sync_low(lock + CameraSignal::field_ns + 6 * HL + 1000))
      << "still in step with the genlock";
  EXPECT_FALSE(digitizer_.camera().sync_low(lock + 300 * HL + 6 * HL + 5000))
      << "not restarted by the pulse";
}

TEST_F(DigitizerAlone, StatusShowsRawSyncWhileSelectInIsClear) {
  control_at(0x01, 6 * HL + 1'000);  // 1 us into the first broad pulse
  EXPECT_TRUE(low());
  clock_.advance_ns(26'200);
  EXPECT_FALSE(low());
  clock_.advance_ns(HL - 27'000);
  EXPECT_TRUE(low());
}

TEST_F(DigitizerAlone, LatchHoldsEachLineSyncUntilAcknowledged) {
  control_at(0x01, 100 * HL + 9'000);
  control(0x0B);                     // acknowledge in the middle of a line
  EXPECT_FALSE(low());
  clock_.advance_ns(2 * HL);         // the next line's sync has come and gone
  EXPECT_TRUE(low()) << "latched although the level is high again";
  clock_.advance_ns(HL);
  EXPECT_TRUE(low());
  control(0x01);
  control(0x0B);                     // acknowledge clears it
  EXPECT_FALSE(low());
}

TEST_F(DigitizerAlone, BroadPulseReadsLowSoonAfterAnAcknowledge) {
  // Acknowledged 2 us into a broad pulse: no edge follows within 15 us, but
  // the level is still low 5 us after the acknowledge.
  control_at(0x01, 6 * HL + 1'000);
  control(0x0B);
  EXPECT_FALSE(low()) << "too soon after the acknowledge";
  clock_.advance_ns(5'000);
  EXPECT_TRUE(low());
  // A horizontal sync ends before 5 us have passed, so it never reads low
  // this way.
  control_at(0x01, 200 * HL + 1'000);
  control(0x0B);
  clock_.advance_ns(5'000);
  EXPECT_FALSE(low());
}

TEST_F(DigitizerAlone, SampleRequestHoldsTheCurrentLinesSample) {
  send_count(47 + 101);
  control_at(0x0B, 60 * HL + 1'000);  // 1 us into field line 10
  control(0x0F);
  control(0x0D);                   // request
  const std::uint64_t requested = clock_.now_ns();
  control(0x0F, 500);
  const std::uint8_t want = scene_.sample(101, 20, 0);  // even field, line 10: row 20
  ASSERT_TRUE((want & 0x0F) != 0 && (want & 0x30) != 0);
  EXPECT_FALSE(low()) << "not ready yet";
  clock_.advance_ns(requested + Digitizer::sample_ready_ns - clock_.now_ns());
  EXPECT_TRUE(low());
  EXPECT_EQ(digitizer_.status() >> 4, want & 0x0F);
  control(0x07);
  EXPECT_EQ(digitizer_.status() & 0xF0, want & 0x30);
  control(0x0F);                   // acknowledge ends the request
  EXPECT_FALSE(low());
  EXPECT_EQ(digitizer_.status() & 0x07, 0) << "bits 0-2 read 0";
}

TEST_F(DigitizerAlone, CountsOutsideTheLineSampleBlack) {
  const std::uint16_t counts[] = {1, 46, 687, 0x8000};
  for (std::uint16_t count : counts) {
    send_count(count);
    const std::uint64_t field = clock_.now_ns() / CameraSignal::field_ns + 1;
    control_at(0x0B, field * CameraSignal::field_ns + 80 * HL);
    control(0x0F);
    control(0x0D);
    control(0x0F, 3'000);
    EXPECT_EQ(digitizer_.status() & 0xF0, 0) << count;
    control(0x07);
    EXPECT_EQ(digitizer_.status() & 0xF0, 0) << count;
    control(0x0B);
  }
}

// The status a reader gets is kept until the moment the digitizer named; at
// every moment it must equal what the digitizer works out afresh. Each case
// writes its control values again and again across a field and a half, and
// reads every 250 ns in between: raw sync, the sync latch and the level after
// an acknowledge, and a pending sample request becoming ready.
TEST(DigitizerHeldStatus, EqualsAFreshLookAtEveryMoment) {
  class Open : public Digitizer {
   public:
    using Digitizer::Digitizer;
    std::uint8_t fresh(std::uint64_t now) { return status_at(now).value; }
  };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> writes;
  };
  const Case cases[] = {
      {"raw sync", {0x0B, 0x01}},
      {"raw sync, upper sample bits", {0x0B, 0x07}},
      {"latch after acknowledge", {0x01, 0x0B}},
      {"latch, commit value", {0x01, 0x09}},
      {"sample request", {0x01, 0x0B, 0x0F, 0x0D, 0x0F}},
  };
  for (const Case& c : cases) {
    Clock clock;
    const emulator::StillScene scene = testing_support::patterned_scene();
    Open digitizer(clock, scene);
    std::size_t mismatches = 0;
    // 37 us between rounds walks each round to a new place in the line.
    while (clock.now_ns() < 3 * CameraSignal::field_ns / 2) {
      for (std::uint8_t value : c.writes) {
        clock.advance_ns(1000);
        digitizer.control_written(value);
      }
      for (int read = 0; read < 148; ++read) {
        clock.advance_ns(250);
        if (digitizer.status() != digitizer.fresh(clock.now_ns()) && mismatches++ < 3)
          ADD_FAILURE() << c.name << " at " << clock.now_ns() << " ns";
      }
    }
    EXPECT_EQ(mismatches, 0u) << c.name;
  }
}

}  // namespace
