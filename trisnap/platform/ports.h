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
// than stopped_ns between two calls of expired() is left out.
class WaitBound {
 public:
  WaitBound();
  // True once the bound has passed.
  bool expired();

 private:
  std::uint64_t deadline_ns_;
  std::uint64_t last_look_ns_;
};

}  // namespace platform
