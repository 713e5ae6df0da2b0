#include "emulator/clock.h"

#include <chrono>
#include <thread>

namespace emulator {

namespace {

std::uint64_t wall_ns() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void Clock::set_realtime(bool on) {
  realtime_ = on;
  wall_origin_ns_ = wall_ns() - now_ns_;
  next_pace_ns_ = now_ns_;
}

void Clock::pace() {
  next_pace_ns_ = now_ns_ + 100'000;
  const std::uint64_t wall = wall_ns() - wall_origin_ns_;
  if (wall < now_ns_) std::this_thread::sleep_for(std::chrono::nanoseconds(now_ns_ - wall));
}

}  // namespace emulator
