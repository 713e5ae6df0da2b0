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

std::uint8_t inportb_timed(std::uint16_t port, std::uint64_t& done_ns) {
  if (emulator::Bus* bus = binding_detail::current_bus) [[likely]] {
    const std::uint8_t value = bus->in(port);
    done_ns = bus->clock().now_ns();
    return value;
  }
  const std::uint8_t value = ports().in(port);
  done_ns = bound().time().now_ns();
  return value;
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

}  // namespace platform
