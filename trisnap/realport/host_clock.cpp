/*
 * Reads the monotonic clock as one nanosecond count and waits by rereading it, so a deadline
 * already past returns at once.
 */
#include "realport/host_clock.h"

#include <time.h>

namespace host {

std::uint64_t monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void spin_until_ns(std::uint64_t deadline_ns) {
  while (monotonic_ns() < deadline_ns) {
  }
}

}  // namespace host
