// Recorders of everything the program does on the I/O bus: each port access
// with its port, value, direction and time, and each masking and unmasking
// of interrupts. A bus hands its events to one TraceSink; Trace keeps them in
// memory for tests to inspect, TraceFile (trace_file.h) writes them out.
#pragma once

#include <cstdint>
#include <vector>

namespace emulator {

struct BusEvent {
  enum class Kind : std::uint8_t { in, out, mask, unmask };
  Kind kind;
  std::uint16_t port;     // 0 for mask and unmask
  std::uint8_t value;     // value read or written; 0 for mask and unmask
  std::uint64_t time_ns;  // bus time when the access completed
};

class TraceSink {
 public:
  virtual ~TraceSink() = default;
  virtual void record(const BusEvent& event) = 0;
};

class Trace final : public TraceSink {
 public:
  void record(const BusEvent& event) override { events_.push_back(event); }
  const std::vector<BusEvent>& events() const { return events_; }
  void clear() { events_.clear(); }

  // The values written to one port, in order.
  std::vector<std::uint8_t> writes_to(std::uint16_t port) const;
  // The number of accesses (either direction) to one port.
  std::size_t accesses_to(std::uint16_t port) const;

 private:
  std::vector<BusEvent> events_;
};

}  // namespace emulator
