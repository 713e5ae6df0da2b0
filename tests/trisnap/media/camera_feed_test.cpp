// A camera as the scene: its reader thread fills the latest-frame slot at the
// camera's pace while the emulation reads the newest frame without waiting.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/camera_feed.h"
#include "media/support/scripted_frames.h"
#include "support/scheduler_account.h"

namespace {

using host::CameraFeed;
using testing_support::ScriptedFrame;
using testing_support::ScriptedReader;
using Clock = std::chrono::steady_clock;

constexpr std::uint64_t ms = 1'000'000;

TEST(CameraFeed, ACameraWithoutAFirstFrameIsRefused) {
  struct Case {
    const char* what;
    ScriptedReader reader;
    const char* message;
  };
  Case cases[] = {
      {"fails at once", ScriptedReader({{0, 1}}, 40 * ms).fail_at(0), "scripted failure"},
      {"delivers nothing", ScriptedReader({}, 40 * ms), "gives no picture"},
  };
  for (Case& c : cases) {
    std::string error;
    EXPECT_EQ(CameraFeed::start(std::make_unique<ScriptedReader>(std::move(c.reader)),
                                CameraFeed::Pacing::as_delivered, error),
              nullptr)
        << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
}

TEST(CameraFeed, TheNewestFrameIsSeenAtOnceAndFollowsTheCamerasPace) {
  // 25 frames 20 ms apart, values 1..25, paced to their times.
  std::vector<ScriptedFrame> frames;
  for (std::uint8_t i = 0; i < 25; ++i)
    frames.push_back({i * 20 * ms, static_cast<std::uint8_t>(i + 1)});
  std::string error;
  const auto start = Clock::now();
  const std::vector<long> threads_before = testing_support::process_threads();
  std::unique_ptr<CameraFeed> feed = CameraFeed::start(
      std::make_unique<ScriptedReader>(frames, 20 * ms), CameraFeed::Pacing::timestamps, error);
  ASSERT_NE(feed, nullptr) << error;
  EXPECT_EQ(feed->latest()[0], 1) << "the first frame is there before the feed starts";
  // The feed's own thread: its waits for a processor are the scheduler's
  // doing, not the feed's.
  const std::vector<long> feed_threads =
      testing_support::new_threads(threads_before, testing_support::process_threads());

  int last = 0, backwards = 0, late_or_early = 0;
  double slowest_read_us = 0;
  // Each look's time and how long the feed's thread had waited for a
  // processor by then.
  struct Look {
    double at_ms, feed_queued_ms;
  };
  std::vector<Look> looks;
  while (!feed->stopped() || last != 25) {
    const double feed_queued_ms = testing_support::queued_ms(feed_threads);
    // The read's own time: a busy machine's wait for a processor meanwhile
    // is not the feed's doing.
    const testing_support::OwnTime read;
    const std::uint8_t* frame = feed->latest();
    const int value = frame[0];
    const double read_us = read.own_ms() * 1000;
    const auto after = Clock::now();
    slowest_read_us = std::max(slowest_read_us, read_us);
    ASSERT_EQ(frame[640 * 480 - 1], value) << "a whole frame";
    if (value < last) ++backwards;
    last = value;
    // Frame v is due (v - 1) * 20 ms after the start: it may be seen from
    // then on and is replaced by frame v + 1 20 ms later (with slack for a
    // loaded machine on both sides). Frame v + 1 late by more than the slack
    // counts unless the feed's thread waited for a processor at least that
    // much longer since frame v was due.
    const double at_ms = std::chrono::duration<double, std::milli>(after - start).count();
    looks.push_back({at_ms, feed_queued_ms});
    bool late = value < 25 && at_ms > value * 20.0 + 150;
    if (late) {
      double queued_then_ms = 0;
      for (const Look& look : looks) {
        if (look.at_ms > (value - 1) * 20.0) break;
        queued_then_ms = look.feed_queued_ms;
      }
      late = feed_queued_ms - queued_then_ms < at_ms - value * 20.0 - 150;
    }
    if (at_ms < (value - 1) * 20.0 - 2 || late) ++late_or_early;
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_LT(at_ms, 5000) << "the feed never reached its last frame";
  }
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(late_or_early, 0);
  EXPECT_LT(slowest_read_us, 1000) << "reading the slot never waits for the camera";
  EXPECT_EQ(feed->frames_read(), 25u);
  const double took_ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  EXPECT_GE(took_ms, 480) << "paced: 25 frames 20 ms apart take 480 ms";
}

TEST(CameraFeed, StopsAtOnceWhileWaitingForAFrame) {
  // The second frame is due in an hour; ending the feed must not wait for it.
  std::string error;
  std::unique_ptr<CameraFeed> feed =
      CameraFeed::start(std::make_unique<ScriptedReader>(
                            std::vector<ScriptedFrame>{{0, 7}, {3'600'000 * ms, 8}}, 40 * ms),
                        CameraFeed::Pacing::timestamps, error);
  ASSERT_NE(feed, nullptr) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(feed->latest()[0], 7);
  const auto before = Clock::now();
  feed.reset();
  const double stop_ms = std::chrono::duration<double, std::milli>(Clock::now() - before).count();
  EXPECT_LT(stop_ms, 500);
}

}  // namespace
