// A video as a moving scene: which frame the camera sees at each emulated
// time, over the end of the file and whatever the decoder's speed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/frame_converter.h"
#include "host/support/scripted_frames.h"
#include "host/video_playback.h"

namespace {

using host::VideoPlayback;
using testing_support::ScriptedFrame;
using testing_support::ScriptedReader;

constexpr std::uint64_t ms = 1'000'000;

// The value a whole frame holds; 255 when the frame is not uniform.
int frame_value(const std::uint8_t* samples) {
  const std::uint8_t v = samples[0];
  for (std::size_t i :
       {std::size_t{1}, std::size_t{640 * 240 + 320}, host::FrameConverter::frame_samples - 1})
    if (samples[i] != v) return 255;
  return v;
}

struct Seen {
  std::uint64_t t_ns;
  int value;
  std::uint64_t frame;  // counted over every pass
};

void expect_sweep(VideoPlayback& playback, const std::vector<Seen>& sweep, const char* what) {
  for (const Seen& s : sweep) {
    EXPECT_EQ(frame_value(playback.frame_at(s.t_ns)), s.value) << what << " at " << s.t_ns;
    EXPECT_EQ(playback.current_frame(), s.frame) << what << " at " << s.t_ns;
  }
}

TEST(VideoPlayback, FrameShownIsTheOneWhosePresentationTimeHasComeAndTheFileLoops) {
  // Three frames 40 ms apart: the file lasts 120 ms, then plays again.
  const std::vector<ScriptedFrame> frames = {{0, 1}, {40 * ms, 2}, {80 * ms, 3}};
  const std::vector<Seen> sweep = {
      {0, 1, 0},
      {40 * ms - 1, 1, 0},
      {40 * ms, 2, 1},
      {80 * ms, 3, 2},
      {120 * ms - 1, 3, 2},
      {120 * ms, 1, 3},
      {161 * ms, 2, 4},
      {239 * ms, 3, 5},
      // far ahead: pass 100 starts at 12 s
      {12'000 * ms + 85 * ms, 3, 302},
      {12'120 * ms, 1, 303},
  };
  std::atomic<int> rewinds{0};
  VideoPlayback playback(
      std::make_unique<ScriptedReader>(ScriptedReader(frames, 40 * ms).count_rewinds(rewinds)));
  expect_sweep(playback, sweep, "fast decoder");
  EXPECT_GE(rewinds.load(), 100);

  // The same sweep with a decoder far slower than the emulation: the same
  // frames, since the emulation waits for the one it needs.
  VideoPlayback slow(std::make_unique<ScriptedReader>(
      ScriptedReader(frames, 40 * ms).take_per_frame(std::chrono::microseconds(200))));
  expect_sweep(slow, {sweep.begin(), sweep.begin() + 8}, "slow decoder");
}

TEST(VideoPlayback, FramesBeyondTheRingAndTimesThatDoNotIncrease) {
  // 20 frames (more than the ring holds) 10 ms apart, values 1..20.
  std::vector<ScriptedFrame> frames;
  for (std::uint8_t i = 0; i < 20; ++i)
    frames.push_back({i * 10 * ms, static_cast<std::uint8_t>(i + 1)});
  VideoPlayback ring(std::make_unique<ScriptedReader>(frames, 10 * ms));
  for (std::uint64_t i = 0; i < 45; ++i)
    ASSERT_EQ(frame_value(ring.frame_at(i * 10 * ms + 5 * ms)), static_cast<int>(i % 20 + 1)) << i;

  // 0, 40, 40, 30, 100 ms: a repeated or earlier time is one interval after
  // the previous frame, giving starts 0, 40, 80, 120, 160 and a pass of 200.
  VideoPlayback odd(std::make_unique<ScriptedReader>(
      std::vector<ScriptedFrame>{{0, 1}, {40 * ms, 2}, {40 * ms, 3}, {30 * ms, 4}, {100 * ms, 5}},
      40 * ms));
  expect_sweep(odd,
               {{39 * ms, 1, 0},
                {79 * ms, 2, 1},
                {80 * ms, 3, 2},
                {120 * ms, 4, 3},
                {199 * ms, 5, 4},
                {200 * ms, 1, 5},
                {240 * ms, 2, 6}},
               "uneven times");
}

TEST(VideoPlayback, WhenTheFileCannotBeReadOnTheLastFrameStays) {
  struct Case {
    const char* what;
    ScriptedReader reader;
    int last_value;
  };
  const std::vector<ScriptedFrame> frames = {{0, 1}, {40 * ms, 2}, {80 * ms, 3}};
  Case cases[] = {
      {"fails after two frames", ScriptedReader(frames, 40 * ms).fail_at(2), 2},
      {"cannot start over", ScriptedReader(frames, 40 * ms).refuse_rewind(), 3},
      {"no frames at all", ScriptedReader({}, 40 * ms), 0},
  };
  for (Case& c : cases) {
    VideoPlayback playback(std::make_unique<ScriptedReader>(std::move(c.reader)));
    for (std::uint64_t t : {100 * ms, 500 * ms, 60'000 * ms})
      EXPECT_EQ(frame_value(playback.frame_at(t)), c.last_value) << c.what << " at " << t;
  }
}

}  // namespace
