// A stopwatch for code whose time matters, on a machine that may be busy.
// Beside the wall time it gives the thread's own part of it: the wall time
// less the time the calling thread waited, runnable, for a processor (the
// scheduler's account in /proc/thread-self/schedstat). A loaded machine adds
// only that wait; the rest, running or asleep, is the code's own doing.
// Without the scheduler's account both are the wall time.
#pragma once

#include <chrono>
#include <cstdint>
#include <fstream>

namespace testing_support {

class OwnTime {
 public:
  OwnTime() : queued_at_start_ns_(queued_ns()), start_(Clock::now()) {}

  // Milliseconds since the start on the wall clock.
  double wall_ms() const { return ms(Clock::now() - start_); }

  // Milliseconds since the start less those this thread waited for a
  // processor meanwhile; from the thread that started the watch.
  double own_ms() const {
    const double wall = wall_ms();
    return wall - static_cast<double>(queued_ns() - queued_at_start_ns_) / 1e6;
  }

 private:
  using Clock = std::chrono::steady_clock;

  static double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

  // The thread's time waiting for a processor so far; 0 when not known.
  static std::uint64_t queued_ns() {
    std::ifstream account("/proc/thread-self/schedstat");
    std::uint64_t ran_ns = 0, waited_ns = 0;
    if (!(account >> ran_ns >> waited_ns)) return 0;
    return waited_ns;
  }

  std::uint64_t queued_at_start_ns_;
  Clock::time_point start_;
};

}  // namespace testing_support
