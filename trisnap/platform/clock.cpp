/*
 * Ties machine time to wall time when real-time pacing is on, and holds the process-wide clock.
 */
#include "platform/clock.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace platform {

namespace {

std::uint64_t wall_ns() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

Clock::Clock() {
  const char* mode = std::getenv("TRISNAP_REALTIME");
  set_realtime(mode != nullptr && std::strcmp(mode, "1") == 0);
}

void Clock::set_realtime(bool on) {
  realtime_ = on;
  // Chosen so that wall time minus origin equals machine time now: wall 5000 and machine 2000 give
  // origin 3000.
  wall_origin_ns_ = wall_ns() - now_ns_;
  next_pace_ns_ = now_ns_;
}

void Clock::pace() {
  next_pace_ns_ = now_ns_ + 100'000;
  const std::uint64_t wall = wall_ns() - wall_origin_ns_;
  // Sleeps off the lead when the machine is ahead; when it lags, it continues without waiting.
  if (wall < now_ns_) std::this_thread::sleep_for(std::chrono::nanoseconds(now_ns_ - wall));
}

Clock& machine_clock() {
  static Clock clock;
  return clock;
}

}  // namespace platform
