// The machine clock's watcher: told once per interval of virtual time,
// however the time comes (single accesses, long pauses), and costing no
// virtual time of its own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "emulator/clock.h"

namespace emulator {
namespace {

struct CountingWatcher final : ClockWatcher {
  explicit CountingWatcher(Clock& c) : clock(c) {}
  void time_passed() override { at.push_back(clock.now_ns()); }
  Clock& clock;
  std::vector<std::uint64_t> at;
};

TEST(ClockWatcher, ToldOncePerIntervalAndNeverMovesTime) {
  struct Case {
    const char* what;
    std::uint64_t step_ns;   // each advance
    int steps;
    std::uint64_t interval_ns;
    std::size_t told;
  } cases[] = {
      {"port accesses, 1 ms", 1'000, 10'000, 1'000'000, 10},
      {"port accesses, 250 us", 1'000, 1'000, 250'000, 4},
      {"pauses longer than the interval", 5'000'000, 3, 1'000'000, 3},
      {"less than one interval", 1'000, 999, 1'000'000, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clock clock;
    CountingWatcher watcher(clock);
    clock.set_watcher(&watcher, c.interval_ns);
    for (int i = 0; i < c.steps; ++i) clock.advance_ns(c.step_ns);
    EXPECT_EQ(watcher.at.size(), c.told);
    EXPECT_EQ(clock.now_ns(), c.step_ns * static_cast<std::uint64_t>(c.steps));
    for (std::size_t i = 1; i < watcher.at.size(); ++i)
      EXPECT_GE(watcher.at[i] - watcher.at[i - 1], c.interval_ns);
  }
}

TEST(ClockWatcher, NoLongerToldOnceRemovedAndPacingStillWorks) {
  Clock clock;
  CountingWatcher watcher(clock);
  clock.set_watcher(&watcher, 1'000'000);
  clock.advance_ns(2'000'000);
  clock.set_watcher(nullptr, 0);
  clock.advance_ns(5'000'000);
  EXPECT_EQ(watcher.at.size(), 1u);
  // Paced to the wall clock with a watcher: both keep working.
  clock.set_watcher(&watcher, 1'000'000);
  clock.set_realtime(true);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 30'000; ++i) clock.advance_ns(1'000);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(25));
  EXPECT_EQ(watcher.at.size(), 1u + 30u);
}

}  // namespace
}  // namespace emulator
