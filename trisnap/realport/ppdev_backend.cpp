/*
 * Routes each port access either to the claimed parallel port or to an emulated timer, which is
 * brought up to the monotonic clock just before it is touched. A trace, when set, records an
 * access after it was made, timed from the same origin as the timer's clock. Masking and unmasking
 * raise and lower the process's priority and tell the host when it may redraw.
 */
#include "realport/ppdev_backend.h"

#include "realport/host_clock.h"

namespace host {

std::unique_ptr<PpdevBackend> PpdevBackend::open(const std::string& path, std::uint16_t base,
                                                 PpdevPort::Error& error) {
  std::optional<PpdevPort> port = PpdevPort::open(path, error);
  if (!port) return nullptr;
  return std::unique_ptr<PpdevBackend>(new PpdevBackend(std::move(*port), base));
}

// The timer is built on timer_clock_, which must therefore stay declared before timer_ in the
// class.
PpdevBackend::PpdevBackend(PpdevPort port, std::uint16_t base)
    : port_(std::move(port)), base_(base), origin_ns_(monotonic_ns()), timer_(timer_clock_) {}

bool PpdevBackend::timer_port(std::uint16_t port) const {
  return port == emulator::Pit2::counter_port || port == emulator::Pit2::control_port ||
         port == emulator::Pit2::gate_port || port == emulator::Pit2::output_port;
}

void PpdevBackend::catch_up_timer() {
  const std::uint64_t t = monotonic_ns() - origin_ns_;
  // The difference is unsigned: without the test, a clock already ahead of t would be advanced by
  // a huge wrapped amount.
  if (t > timer_clock_.now_ns()) timer_clock_.advance_ns(t - timer_clock_.now_ns());
}

std::uint8_t PpdevBackend::read(std::uint16_t port) {
  if (port == base_) return port_.data();
  if (port == base_ + 1) return port_.read_status();
  // The top three bits read as ones: after a write of 0x0C this gives 0xEC.
  if (port == base_ + 2) return static_cast<std::uint8_t>(port_.control() | 0xE0);
  if (timer_port(port)) {
    catch_up_timer();
    return timer_.read(port);
  }
  return 0xFF;
}

std::uint8_t PpdevBackend::in(std::uint16_t port) {
  const std::uint8_t value = read(port);
  if (trace_ != nullptr) trace(emulator::BusEvent::Kind::in, port, value);
  return value;
}

void PpdevBackend::out(std::uint16_t port, std::uint8_t value) {
  if (port == base_) {
    port_.write_data(value);
  } else if (port == base_ + 2) {
    port_.write_control(value);
  } else if (timer_port(port)) {
    catch_up_timer();
    timer_.write(port, value);
  }
  if (trace_ != nullptr) trace(emulator::BusEvent::Kind::out, port, value);
}

void PpdevBackend::trace(emulator::BusEvent::Kind kind, std::uint16_t port, std::uint8_t value) {
  trace_->record({kind, port, value, monotonic_ns() - origin_ns_});
}

void PpdevBackend::mask_interrupts() {
  // The redraw comes before the priority is raised, and only for the first of several masks in a
  // row. masked_ is a flag and not a count, so one unmask ends them all.
  if (host_ != nullptr && !masked_) host_->refresh();
  masked_ = true;
  realtime_.raise();
  if (trace_ != nullptr) trace(emulator::BusEvent::Kind::mask, 0, 0);
  const std::string refused = realtime_.take_note();
  if (refused.empty()) return;
  const platform::Note note = platform::plain_note(refused);
  if (host_ != nullptr) host_->note(note);
  else platform::say(note);
}

void PpdevBackend::unmask_interrupts() {
  // Remembered before the flag is cleared, so that an unmask without a mask brings no redraw. The
  // redraw itself waits until the priority has been lowered.
  const bool was_masked = masked_;
  if (trace_ != nullptr) trace(emulator::BusEvent::Kind::unmask, 0, 0);
  masked_ = false;
  realtime_.lower();
  if (host_ != nullptr && was_masked) host_->refresh();
}

void PpdevBackend::pause_ns(std::uint64_t ns) { spin_ns(ns); }

std::uint64_t PpdevBackend::now_ns() const { return monotonic_ns(); }

}  // namespace host
