// A video as a moving scene: which frame the camera sees at each emulated
// time, over the end of the file and whatever the decoder's speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "media/frame_converter.h"
#include "media/support/scripted_frames.h"
#include "media/video_playback.h"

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
  std::uint64_t start_ns;  // of the frame shown, on the run's time line
};

void expect_sweep(VideoPlayback& playback, const std::vector<Seen>& sweep, const char* what) {
  for (const Seen& s : sweep) {
    EXPECT_EQ(frame_value(playback.frame_at(s.t_ns)), s.value) << what << " at " << s.t_ns;
    EXPECT_EQ(playback.current_start_ns(), s.start_ns) << what << " at " << s.t_ns;
  }
}

TEST(VideoPlayback, FrameShownIsTheOneWhosePresentationTimeHasComeAndTheFileLoops) {
  // Three frames 40 ms apart: the file lasts 120 ms, then plays again.
  const std::vector<ScriptedFrame> frames = {{0, 1}, {40 * ms, 2}, {80 * ms, 3}};
  const std::vector<Seen> sweep = {
      {0, 1, 0},
      {40 * ms - 1, 1, 0},
      {40 * ms, 2, 40 * ms},
      {80 * ms, 3, 80 * ms},
      {120 * ms - 1, 3, 80 * ms},
      {120 * ms, 1, 120 * ms},
      {161 * ms, 2, 160 * ms},
      {239 * ms, 3, 200 * ms},
      // far ahead: pass 100 starts at 12 s
      {12'000 * ms + 85 * ms, 3, 12'080 * ms},
      {12'120 * ms, 1, 12'120 * ms},
  };
  std::atomic<int> rewinds{0};
  VideoPlayback playback(
      std::make_unique<ScriptedReader>(ScriptedReader(frames, 40 * ms).count_rewinds(rewinds)));
  expect_sweep(playback, sweep, "fast decoder");
  EXPECT_GE(rewinds.load(), 2);

  // The same sweep with a decoder far slower than the emulation: the same
  // frames, since the emulation waits for the one it needs.
  VideoPlayback slow(std::make_unique<ScriptedReader>(
      ScriptedReader(frames, 40 * ms).take_per_frame(std::chrono::microseconds(200))));
  expect_sweep(slow, sweep, "slow decoder");
}

TEST(VideoPlayback, AJumpFarAheadMovesTheReaderInsteadOfReadingEveryFrame) {
  // 1000 frames 10 ms apart: a pass of 10 s; frame i holds i % 50 + 1.
  std::vector<ScriptedFrame> frames;
  for (int i = 0; i < 1000; ++i)
    frames.push_back(
        {static_cast<std::uint64_t>(i) * 10 * ms, static_cast<std::uint8_t>(i % 50 + 1)});
  struct Step {
    std::uint64_t t_ns;
    int value;
    std::uint64_t start_ns;
    int seeks;  // seeks so far
  };
  const Step steps[] = {
      // less than 2 s ahead: frame after frame
      {1'505 * ms, 150 % 50 + 1, 1'500 * ms, 0},
      // far ahead in the first pass, before any pass has ended
      {7'005 * ms, 700 % 50 + 1, 7'000 * ms, 1},
      {7'015 * ms, 701 % 50 + 1, 7'010 * ms, 1},
      // into the third pass while the length of a pass is not known yet:
      // the first seek finds the end of the file, the next one the frame
      {25'005 * ms, 500 % 50 + 1, 25'000 * ms, 3},
      {25'036 * ms, 503 % 50 + 1, 25'030 * ms, 3},
      // a hundred passes on, counted from the pass length
      {1'009'995 * ms, 999 % 50 + 1, 1'009'990 * ms, 4},
      {1'010'000 * ms, 1, 1'010'000 * ms, 4},
  };
  for (const auto per_frame : {std::chrono::microseconds(0), std::chrono::microseconds(50)}) {
    std::atomic<int> taken{0}, seeks{0};
    VideoPlayback playback(std::make_unique<ScriptedReader>(
        ScriptedReader(frames, 10 * ms).take_per_frame(per_frame).count_taken(taken, seeks)));
    int taken_before = 0;
    for (const Step& s : steps) {
      EXPECT_EQ(frame_value(playback.frame_at(s.t_ns)), s.value) << s.t_ns;
      EXPECT_EQ(playback.current_start_ns(), s.start_ns) << s.t_ns;
      EXPECT_EQ(playback.seeks(), static_cast<std::uint64_t>(s.seeks)) << s.t_ns;
      EXPECT_EQ(seeks.load(), s.seeks) << s.t_ns;
      taken_before = taken.load();
    }
    // Frame after frame to 1.5 s, then a few frames at each jump, and the
    // ring filled ahead: nowhere near the 100,000 frames in between.
    EXPECT_LT(taken_before, 150 + 8 * 2 * static_cast<int>(VideoPlayback::ring_frames));
  }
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
                {79 * ms, 2, 40 * ms},
                {80 * ms, 3, 80 * ms},
                {120 * ms, 4, 120 * ms},
                {199 * ms, 5, 160 * ms},
                {200 * ms, 1, 200 * ms},
                {240 * ms, 2, 240 * ms}},
               "uneven times");
}

// Takes every trouble the playback has to give now.
std::vector<VideoPlayback::Trouble> troubles(VideoPlayback& playback) {
  std::vector<VideoPlayback::Trouble> all;
  while (std::optional<VideoPlayback::Trouble> t = playback.take_trouble()) all.push_back(*t);
  return all;
}

TEST(VideoPlayback, DamageAndACutAreToldOnceWhenAFrameAfterThemIsShown) {
  using Kind = VideoPlayback::Trouble::Kind;
  // Five frames 40 ms apart; damage at 70 ms before frame 2 (80 ms); a pass
  // of 200 ms.
  std::vector<ScriptedFrame> frames;
  for (std::uint8_t i = 0; i < 5; ++i) frames.push_back({i * 40 * ms, static_cast<std::uint8_t>(i + 1)});
  struct Step {
    std::uint64_t t_ns;
    std::vector<std::pair<Kind, std::uint64_t>> told;  // by the time t_ns is shown
  };
  struct Case {
    const char* what;
    ScriptedReader reader;
    std::vector<Step> steps;
  };
  Case cases[] = {
      {"damaged",
       ScriptedReader(frames, 40 * ms).damage_before(2, 70 * ms),
       // the feeder has read past the damage long before frame 2 is shown
       {{79 * ms, {}}, {80 * ms, {{Kind::damaged, 70 * ms}}}, {290 * ms, {}}, {2'000 * ms, {}}}},
      {"cut",
       ScriptedReader(frames, 40 * ms).cut(),
       {{199 * ms, {}}, {200 * ms, {{Kind::cut, 200 * ms}}}, {450 * ms, {}}}},
      {"damaged and cut",
       ScriptedReader(frames, 40 * ms).damage_before(2, 70 * ms).cut(),
       {{1'000 * ms, {{Kind::damaged, 70 * ms}, {Kind::cut, 200 * ms}}}, {2'000 * ms, {}}}},
      {"sound", ScriptedReader(frames, 40 * ms), {{1'000 * ms, {}}}},
  };
  for (Case& c : cases) {
    VideoPlayback playback(std::make_unique<ScriptedReader>(std::move(c.reader)));
    for (const Step& s : c.steps) {
      playback.frame_at(s.t_ns);
      std::vector<std::pair<Kind, std::uint64_t>> told;
      for (const VideoPlayback::Trouble& t : troubles(playback)) told.emplace_back(t.kind, t.at_ns);
      EXPECT_EQ(told, s.told) << c.what << " at " << s.t_ns;
    }
  }
}

TEST(VideoPlayback, FramesTheEmulationHasLeftGoBackToTheReader) {
  // A decoder slower than the emulation, which waits for frame after frame:
  // the frames behind the one shown go back to the reader as the next ones
  // come, so that a decoder reuses its few buffers while they are in the
  // cache, instead of every slot of the ring holding one. Only an emulation
  // that falls frames behind lets the ring fill ahead of it.
  std::vector<ScriptedFrame> frames;
  for (std::uint8_t i = 0; i < 30; ++i)
    frames.push_back({i * 10 * ms, static_cast<std::uint8_t>(i + 1)});
  std::atomic<int> held{0};
  VideoPlayback playback(
      std::make_unique<ScriptedReader>(ScriptedReader(frames, 10 * ms)
                                           .take_per_frame(std::chrono::milliseconds(10))
                                           .count_held(held)));
  int most = 0;
  for (std::uint64_t i = 0; i < frames.size(); ++i) {
    ASSERT_EQ(playback.sample(0, 0, i * 10 * ms + 5 * ms), i + 1) << i;
    most = std::max(most, held.load());
  }
  EXPECT_LE(most, 8) << "of " << VideoPlayback::ring_frames << " slots";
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
