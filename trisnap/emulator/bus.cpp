/*
 * Routes port accesses to attached devices and lets a polling program's virtual time pass in bulk.
 * Attaching fills a table of disjoint ranges; the printer port is also cached by port number, so
 * the header's in() and out() reach it directly and fall back to the table search here. poll()
 * alternates real reads through in() with jumps over status reads whose answer is already known,
 * both moving the same clock.
 */
#include "emulator/bus.h"

#include <algorithm>

namespace emulator {

bool Bus::attach(std::uint16_t first, std::uint16_t last, IoDevice& device) {
  if (first > last || used_ == ranges_.size()) return false;
  for (std::size_t i = 0; i < used_; ++i)
    if (first <= ranges_[i].last && ranges_[i].first <= last) return false;
  ranges_[used_++] = {first, last, &device};
  return true;
}

bool Bus::attach(PrinterPort& port) {
  // Claiming the range first means a refused attach leaves the cached printer pointer and ports as
  // they were.
  if (!attach(port.base(), static_cast<std::uint16_t>(port.base() + PrinterPort::control_offset),
              static_cast<IoDevice&>(port)))
    return false;
  printer_ = &port;
  status_port_ = static_cast<std::uint32_t>(port.base() + PrinterPort::status_offset);
  control_port_ = static_cast<std::uint32_t>(port.base() + PrinterPort::control_offset);
  return true;
}

void Bus::detach(std::uint16_t first) {
  if (printer_ != nullptr && printer_->base() == first) {
    printer_ = nullptr;
    status_port_ = no_port;
    control_port_ = no_port;
  }
  for (std::size_t i = 0; i < used_; ++i) {
    if (ranges_[i].first == first) {
      // The last entry fills the gap, so table order changes; lookups don't depend on it because
      // ranges never overlap.
      ranges_[i] = ranges_[used_ - 1];
      --used_;
      return;
    }
  }
}

std::uint8_t Bus::read_elsewhere(std::uint16_t port) {
  IoDevice* device = find(port);
  return device != nullptr ? device->read(port) : 0xFF;
}

void Bus::write_elsewhere(std::uint16_t port, std::uint8_t value) {
  if (IoDevice* device = find(port)) device->write(port, value);
}

void Bus::trace(BusEvent::Kind kind, std::uint16_t port, std::uint8_t value) {
  trace_->record({kind, port, value, clock_.now_ns()});
}

Bus::Poll Bus::poll(std::uint16_t port, std::uint8_t mask, std::uint8_t want,
                    std::uint64_t until_ns) {
  Poll poll{0, false, false, 0, 0};
  for (;;) {
    const std::uint64_t begun = clock_.now_ns();
    poll.value = in(port);
    if ((poll.value & mask) == want) {
      poll.found = true;
      return poll;
    }
    poll.missed = true;
    poll.miss_begun_ns = begun;
    poll.miss_done_ns = clock_.now_ns();
    // Checked after the read, so even a deadline already past gets one read.
    if (poll.miss_done_ns >= until_ns) return poll;
    // A match implies an attached printer, since no_port (0x10000) exceeds any 16-bit port.
    if (port == status_port_) pass_kept_status_reads(mask, want, until_ns, poll);
  }
}

// The reads that come next and that in() would answer with the printer's
// kept status, without pacing or telling the clock's watcher and before
// until_ns, when that status shows other bits than wanted: their time
// passes at once and each is traced at the moment it is done.
void Bus::pass_kept_status_reads(std::uint8_t mask, std::uint8_t want, std::uint64_t until_ns,
                                 Poll& poll) {
  const ParallelDevice::Status kept = printer_->kept_status_register(clock_);
  if ((kept.value & mask) == want) return;
  const std::uint64_t now = clock_.now_ns();
  const std::uint64_t end = std::min({kept.until_ns, clock_.next_event_ns(), until_ns});
  // Also keeps the unsigned subtraction below from wrapping. With now 10000 and end 13000, (3000 -
  // 1) / 1000 gives 2 reads, at 11000 and 12000; the one due exactly at 13000 is left to in().
  if (end <= now + access_ns) return;
  // Reads done at now + k * access_ns, k = 1 .. reads, all before end.
  const std::uint64_t reads = (end - now - 1) / access_ns;
  if (trace_ != nullptr) [[unlikely]]
    for (std::uint64_t k = 1; k <= reads; ++k)
      trace_->record({BusEvent::Kind::in, static_cast<std::uint16_t>(status_port_), kept.value,
                      now + k * access_ns});
  clock_.advance_ns(reads * access_ns);
  poll.value = kept.value;
  // Describes the last skipped read, as the loop in poll() does for a real one.
  poll.miss_begun_ns = clock_.now_ns() - access_ns;
  poll.miss_done_ns = clock_.now_ns();
}

void Bus::mask_interrupts() {
  masked_ = true;
  if (trace_ != nullptr) trace_->record({BusEvent::Kind::mask, 0, 0, clock_.now_ns()});
}

void Bus::unmask_interrupts() {
  masked_ = false;
  if (trace_ != nullptr) trace_->record({BusEvent::Kind::unmask, 0, 0, clock_.now_ns()});
}

}  // namespace emulator
