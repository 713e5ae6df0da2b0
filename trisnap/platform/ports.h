// Port access, pauses, interrupt masking and bounded waits, as the program
// code calls them.
//
// Every call goes to the machine's one I/O bus (platform/machine.h) unless a
// test has bound another bus with BusBinding. Each port access costs the
// emulated PC's clock one ISA bus cycle; the pauses cost their fixed length.
// Masking interrupts on the emulated PC holds back only its clock interrupt
// and keyboard.
#pragma once

#include <cstdint>

namespace platform {

class Bus;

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

// Virtual time of the bus the program talks to.
std::uint64_t bus_now_ns();

// A bound on one wait for the digitizer: it expires 100 ms of bus time after
// it was started. The first expiry on a bus (so once for the process's
// machine) prints "digitizer not responding" on standard error.
class WaitBound {
 public:
  WaitBound();
  // True once the bound has passed.
  bool expired();

 private:
  std::uint64_t deadline_ns_;
};

inline constexpr std::uint64_t wait_limit_ns = 100'000'000;

// Points the program-facing functions at another bus for as long as it lives.
class BusBinding {
 public:
  explicit BusBinding(Bus& bus);
  ~BusBinding();
  BusBinding(const BusBinding&) = delete;
  BusBinding& operator=(const BusBinding&) = delete;

 private:
  Bus* previous_;
};

}  // namespace platform
