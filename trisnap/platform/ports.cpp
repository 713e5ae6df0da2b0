#include "platform/ports.h"

#include "platform/machine_binding.h"

namespace platform {

namespace {

constexpr std::uint64_t settle_ns = 500;
constexpr std::uint64_t io_recovery_ns = 300;

PortBackend& ports() { return bound().ports(); }

}  // namespace

std::uint8_t inportb(std::uint16_t port) {
  if (emulator::Bus* bus = binding_detail::current_bus) [[likely]]
    return bus->in(port);
  return ports().in(port);
}

void outportb(std::uint16_t port, std::uint8_t value) {
  if (emulator::Bus* bus = binding_detail::current_bus) [[likely]]
    return bus->out(port, value);
  ports().out(port, value);
}

void disable() { ports().mask_interrupts(); }
void enable() { ports().unmask_interrupts(); }
bool interrupts_enabled() { return !ports().interrupts_masked(); }

void settle_pause() { ports().pause_ns(settle_ns); }
void io_recovery_pause() { ports().pause_ns(io_recovery_ns); }

std::uint64_t now_ns() {
  if (const emulator::Clock* clock = binding_detail::current_clock) [[likely]]
    return clock->now_ns();
  return bound().time().now_ns();
}

WaitBound::WaitBound()
    : deadline_ns_(now_ns() + wait_limit_ns), last_look_ns_(deadline_ns_ - wait_limit_ns) {}

bool WaitBound::expired() {
  const std::uint64_t now = now_ns();
  if (now - last_look_ns_ > stopped_ns) deadline_ns_ += now - last_look_ns_;
  last_look_ns_ = now;
  return now >= deadline_ns_;
}

}  // namespace platform
