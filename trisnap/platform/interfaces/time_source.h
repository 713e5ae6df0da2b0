// The clock the program's timing questions go to: how long a wait has run,
// when a bound on it passes. The emulated PC answers from its virtual time; a
// backend on real hardware answers from the host's monotonic clock.
#pragma once

#include <cstdint>

namespace platform {

class TimeSource {
 public:
  virtual ~TimeSource() = default;
  // Nanoseconds since an origin fixed for the life of the source; never
  // goes backwards.
  virtual std::uint64_t now_ns() const = 0;
};

}  // namespace platform
