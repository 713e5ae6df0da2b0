/*
 * Keeps two deadlines in virtual time, one for pacing and one for the watcher, and the earlier of
 * them in next_event_ns_, so an advance costs one comparison until event() is due. Code that moves
 * a deadline must call schedule() afterwards.
 */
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
  // May wrap below zero; pace() subtracts it from a later wall reading, which cancels the wrap.
  wall_origin_ns_ = wall_ns() - now_ns_;
  next_pace_ns_ = now_ns_;
  schedule();
}

void Clock::set_watcher(ClockWatcher* watcher, std::uint64_t interval_ns) {
  watcher_ = watcher;
  watch_interval_ns_ = interval_ns > 0 ? interval_ns : 1;
  next_watch_ns_ = watcher != nullptr ? now_ns_ + watch_interval_ns_ : UINT64_MAX;
  schedule();
}

void Clock::schedule() {
  next_event_ns_ = next_watch_ns_;
  if (realtime_ && next_pace_ns_ < next_event_ns_) next_event_ns_ = next_pace_ns_;
}

void Clock::event() {
  if (realtime_ && now_ns_ >= next_pace_ns_) pace();
  if (watcher_ != nullptr && now_ns_ >= next_watch_ns_) {
    // Counted from now, so one long advance over several intervals gives one call, not a burst.
    next_watch_ns_ = now_ns_ + watch_interval_ns_;
    watcher_->time_passed();
  }
  schedule();
}

void Clock::pace() {
  next_pace_ns_ = now_ns_ + 100'000;
  const std::uint64_t wall = wall_ns() - wall_origin_ns_;
  if (wall < now_ns_) std::this_thread::sleep_for(std::chrono::nanoseconds(now_ns_ - wall));
}

}  // namespace emulator
