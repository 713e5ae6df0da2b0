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
    return expired_after_close_looks(now);
  }
  // The same for the last of looks since the last one that followed one
  // another closer than stopped_ns, at `now`: no gap is left out.
  bool expired_after_close_looks(std::uint64_t now) {
    last_look_ns_ = now;
    return now >= deadline_ns_;
  }
  // The time at which the bound passes unless a gap is left out.
  std::uint64_t deadline_ns() const { return deadline_ns_; }

 private:
  std::uint64_t deadline_ns_;
  std::uint64_t last_look_ns_;
};

// What a wait for bits of a port saw.
struct BitsWait {
  bool came = false;               // a read showed the bits before the bound passed
  std::uint8_t value = 0;          // the last value read
  bool missed = false;             // a read showed other bits first
  std::uint64_t miss_begun_ns = 0; // the time before the last read that showed other bits
  std::uint64_t done_ns = 0;       // the time once the last read was done
};

// Reads `port` again and again until its bits under `mask` are `want`,
// looking at `bound` after every read that shows other bits and giving up
// once it has passed; each read is one inportb(). On the emulated PC, reads
// whose answer the printer's device keeps pass in one step.
BitsWait await_bits(std::uint16_t port, std::uint8_t mask, std::uint8_t want, WaitBound& bound);

}  // namespace platform
