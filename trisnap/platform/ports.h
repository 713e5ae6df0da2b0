// Port access, pauses, interrupt masking and bounded waits, as the program
// code calls them.
//
// Every call goes to the port backend and clock of the bound machine
// (machine_binding.h). On the emulated PC each port access costs one ISA bus
// cycle of its clock and the pauses cost their fixed length; masking
// interrupts holds back only its clock interrupt and keyboard.
#pragma once

#include <cstdint>

namespace platform {

std::uint8_t inportb(std::uint16_t port);
// Reads a port and tells the time of the clock the waits are measured on
// (now_ns()) once the read is done: a wait that looks at the time after
// every read has both from one call.
std::uint8_t inportb_timed(std::uint16_t port, std::uint64_t& done_ns);
void outportb(std::uint16_t port, std::uint8_t value);

// Masks (disable) and unmasks (enable) hardware interrupts.
void disable();
void enable();
bool interrupts_enabled();

// The settle pause between two writes to the printer port, and the shorter
// I/O recovery pause after a single write.
void settle_pause();
void io_recovery_pause();

// Time of the clock the program's waits are measured on.
std::uint64_t now_ns();

inline constexpr std::uint64_t wait_limit_ns = 100'000'000;

// Two looks of a wait further apart than this mean the program was stopped
// (by the host system) between them, not that the digitizer was slow.
inline constexpr std::uint64_t stopped_ns = 1'000'000;

// A bound on one wait for the digitizer: it expires wait_limit_ns after it
// was started, counting only the time the wait was looking: a gap of more
// than stopped_ns between two looks is left out.
class WaitBound {
 public:
  WaitBound();
  // True once the bound has passed; a look at now_ns().
  bool expired() { return expired_at(now_ns()); }
  // The same for a look at `now`, a time the wait has just read from
  // now_ns(), so that a wait that needs the time anyway reads it once.
  bool expired_at(std::uint64_t now) {
    if (now - last_look_ns_ > stopped_ns) deadline_ns_ += now - last_look_ns_;
    last_look_ns_ = now;
    return now >= deadline_ns_;
  }

 private:
  std::uint64_t deadline_ns_;
  std::uint64_t last_look_ns_;
};

}  // namespace platform
