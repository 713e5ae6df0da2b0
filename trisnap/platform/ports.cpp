#include "platform/ports.h"

#include <cstdio>

#include "platform/bus.h"
#include "platform/machine.h"

namespace platform {

namespace {

constexpr std::uint64_t settle_ns = 500;
constexpr std::uint64_t io_recovery_ns = 300;

Bus* bound_bus = nullptr;

Bus& bus() {
  if (bound_bus == nullptr) bound_bus = &machine().bus();
  return *bound_bus;
}

}  // namespace

std::uint8_t inportb(std::uint16_t port) { return bus().in(port); }
void outportb(std::uint16_t port, std::uint8_t value) { bus().out(port, value); }

void disable() { bus().mask_interrupts(); }
void enable() { bus().unmask_interrupts(); }
bool interrupts_enabled() { return !bus().interrupts_masked(); }

void settle_pause() { bus().pause_ns(settle_ns); }
void io_recovery_pause() { bus().pause_ns(io_recovery_ns); }

std::uint64_t bus_now_ns() { return bus().clock().now_ns(); }

WaitBound::WaitBound() : deadline_ns_(bus_now_ns() + wait_limit_ns) {}

bool WaitBound::expired() {
  if (bus_now_ns() < deadline_ns_) return false;
  if (bus().first_no_response()) std::fputs("digitizer not responding\n", stderr);
  return true;
}

BusBinding::BusBinding(Bus& bus) : previous_(bound_bus) { bound_bus = &bus; }
BusBinding::~BusBinding() { bound_bus = previous_; }

}  // namespace platform
