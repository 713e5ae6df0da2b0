// The emulated PC's virtual clock.
//
// Time on the emulated PC is virtual nanoseconds. It advances only when the
// machine does something that takes time on real hardware: a port access
// (about 1 us, like an ISA bus cycle), a settle or recovery pause, a
// millisecond wait of the console services. Nothing else moves it, so a run
// is deterministic and much faster than the real machine. In real-time mode
// the clock is paced to the wall clock: an advance waits until the wall clock
// has caught up with the virtual time.
#pragma once

#include <cstdint>

#include "platform/interfaces/time_source.h"

namespace emulator {

// Told by the clock, about once per interval of virtual time, that time has
// moved on; the host side looks at the wall clock there (to redraw the
// screen a person watches, say). It must not touch the machine's devices.
class ClockWatcher {
 public:
  virtual ~ClockWatcher() = default;
  virtual void time_passed() = 0;
};

class Clock final : public platform::TimeSource {
 public:
  explicit Clock(bool realtime = false) { set_realtime(realtime); }
  Clock(const Clock&) = delete;
  Clock& operator=(const Clock&) = delete;

  // Virtual nanoseconds since the machine started.
  std::uint64_t now_ns() const override { return now_ns_; }

  // Moves virtual time forward; in real-time mode also waits for the wall
  // clock to catch up (checked at most every 100 us of virtual time).
  void advance_ns(std::uint64_t ns) {
    now_ns_ += ns;
    if (now_ns_ >= next_event_ns_) event();
  }

  // The virtual time at which an advance next paces or tells the watcher:
  // advances that end before it do nothing else.
  std::uint64_t next_event_ns() const { return next_event_ns_; }

  bool realtime() const { return realtime_; }
  void set_realtime(bool on);

  // Tells `watcher` (null: nobody) each time `interval_ns` of virtual time
  // has passed. The watcher's work costs wall time only: virtual time and
  // so every port access's time stay as they are.
  void set_watcher(ClockWatcher* watcher, std::uint64_t interval_ns);

 private:
  void event();
  void pace();
  void schedule();

  std::uint64_t now_ns_ = 0;
  std::uint64_t next_event_ns_ = UINT64_MAX;  // the earlier of the two below
  std::uint64_t next_pace_ns_ = 0;
  std::uint64_t next_watch_ns_ = UINT64_MAX;
  std::uint64_t watch_interval_ns_ = 0;
  ClockWatcher* watcher_ = nullptr;
  std::uint64_t wall_origin_ns_ = 0;  // wall clock at virtual time 0
  bool realtime_ = false;
};

}  // namespace emulator
