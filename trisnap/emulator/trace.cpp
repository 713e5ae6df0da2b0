/*
 * Picks out recorded events with a linear pass; mask and unmask events carry port 0, so the kind
 * is tested as well as the port.
 */
#include "emulator/trace.h"

namespace emulator {

std::vector<std::uint8_t> Trace::writes_to(std::uint16_t port) const {
  std::vector<std::uint8_t> values;
  for (const BusEvent& e : events_)
    if (e.kind == BusEvent::Kind::out && e.port == port) values.push_back(e.value);
  return values;
}

std::size_t Trace::accesses_to(std::uint16_t port) const {
  std::size_t n = 0;
  for (const BusEvent& e : events_)
    if ((e.kind == BusEvent::Kind::in || e.kind == BusEvent::Kind::out) && e.port == port) ++n;
  return n;
}

}  // namespace emulator
