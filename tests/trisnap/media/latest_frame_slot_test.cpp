// The latest-frame slot between a camera's reader thread and the emulation.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

#include "media/latest_frame_slot.h"

namespace {

using host::LatestFrameSlot;

constexpr std::size_t frame_bytes = 4096;

void fill(std::uint8_t* frame, std::uint32_t number) {
  std::memcpy(frame, &number, sizeof number);
  std::memset(frame + sizeof number, static_cast<int>(number & 0xFF), frame_bytes - sizeof number);
}

// The number a frame was filled with; -1 when its bytes disagree (a torn frame).
std::int64_t number_of(const std::uint8_t* frame) {
  std::uint32_t number;
  std::memcpy(&number, frame, sizeof number);
  for (std::size_t i = sizeof number; i < frame_bytes; ++i)
    if (frame[i] != (number & 0xFF)) return -1;
  return number;
}

TEST(LatestFrameSlot, ReaderSeesTheNewestPublishedFrame) {
  LatestFrameSlot slot(frame_bytes);
  EXPECT_EQ(number_of(slot.latest()), 0) << "black before the first frame";
  // Each step publishes some frames (numbered on), then reads twice.
  const struct {
    int publishes;
    std::int64_t seen;
  } steps[] = {{1, 1}, {0, 1}, {3, 4}, {1, 5}, {0, 5}, {2, 7}};
  std::uint32_t number = 0;
  for (const auto& s : steps) {
    for (int i = 0; i < s.publishes; ++i) {
      fill(slot.back(), ++number);
      slot.publish();
    }
    EXPECT_EQ(number_of(slot.latest()), s.seen);
    EXPECT_EQ(number_of(slot.latest()), s.seen) << "a second read sees the same frame";
  }
  EXPECT_EQ(slot.published(), 7u);
}

TEST(LatestFrameSlot, FramesAreNeverTornAndNeverGoBackAcrossThreads) {
  LatestFrameSlot slot(frame_bytes);
  constexpr std::uint32_t frames = 20'000;
  std::atomic<bool> done{false};
  std::atomic<std::int64_t> reads{0};
  std::thread writer([&] {
    for (std::uint32_t n = 1; n <= frames; ++n) {
      // Halfway, the writer waits for the reader's first look, so that the
      // reader looks while frames are still being published however the
      // machine shares its processors between the two threads.
      if (n == frames / 2)
        while (reads.load() == 0) std::this_thread::yield();
      fill(slot.back(), n);
      slot.publish();
    }
    done = true;
  });
  std::int64_t last = 0, torn = 0, backwards = 0;
  while (!done || last != frames) {
    const std::int64_t n = number_of(slot.latest());
    if (n < 0)
      ++torn;
    else if (n < last)
      ++backwards;
    else
      last = n;
    reads.fetch_add(1);
  }
  writer.join();
  EXPECT_EQ(torn, 0);
  EXPECT_EQ(backwards, 0);
  EXPECT_EQ(last, frames);
  EXPECT_GT(reads.load(), 1);
}

}  // namespace
