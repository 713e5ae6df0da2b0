#include "platform/ports.h"

#include "platform/machine_binding.h"

namespace platform {

namespace {

constexpr std::uint64_t settle_ns = 500;
constexpr std::uint64_t io_recovery_ns = 300;

PortBackend& ports() { return bound().ports(); }
const TimeSource& bound_time() { return bound().time(); }

// Whether the read of a wait that began at `begun` and has just been done
// ends the wait: its value shows the bits, or the bound has passed.
bool ends_wait(BitsWait& wait, std::uint8_t mask, std::uint8_t want, std::uint64_t begun,
               WaitBound& bound) {
  if ((wait.value & mask) == want) {
    wait.came = true;
    return true;
  }
  wait.missed = true;
  wait.miss_begun_ns = begun;
  return bound.expired_at(wait.done_ns);
}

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

BitsWait await_bits(std::uint16_t port, std::uint8_t mask, std::uint8_t want, WaitBound& bound) {
  BitsWait wait;
  if (emulator::Bus* bus = binding_detail::current_bus) [[likely]] {
    // The first read's look may follow a gap, which the bound leaves out;
    // the bus's later reads follow one another by one bus cycle.
    const std::uint64_t begun = bus->clock().now_ns();
    wait.value = bus->in(port);
    wait.done_ns = bus->clock().now_ns();
    if (ends_wait(wait, mask, want, begun, bound)) return wait;
    const emulator::Bus::Poll poll = bus->poll(port, mask, want, bound.deadline_ns());
    if (poll.missed) {
      wait.miss_begun_ns = poll.miss_begun_ns;
      bound.expired_after_close_looks(poll.miss_done_ns);
    }
    wait.value = poll.value;
    wait.done_ns = bus->clock().now_ns();
    wait.came = poll.found;
    return wait;
  }
  PortBackend& backend = ports();
  const TimeSource& time = bound_time();
  std::uint64_t begun = time.now_ns();
  for (;;) {
    wait.value = backend.in(port);
    wait.done_ns = time.now_ns();
    if (ends_wait(wait, mask, want, begun, bound)) return wait;
    begun = wait.done_ns;
  }
}

WaitBound::WaitBound()
    : deadline_ns_(now_ns() + wait_limit_ns), last_look_ns_(deadline_ns_ - wait_limit_ns) {}

}  // namespace platform
