// What the program's port calls reach: reads and writes of I/O ports, the
// masking of hardware interrupts and the short pauses between port writes.
// The emulated PC's I/O bus is one backend; a printer port of the host is
// another.
#pragma once

#include <cstdint>

namespace platform {

class PortBackend {
 public:
  virtual ~PortBackend() = default;

  virtual std::uint8_t in(std::uint16_t port) = 0;
  virtual void out(std::uint16_t port, std::uint8_t value) = 0;

  // Masks and unmasks hardware interrupts.
  virtual void mask_interrupts() = 0;
  virtual void unmask_interrupts() = 0;
  virtual bool interrupts_masked() const = 0;

  // A pause of the program that touches no port.
  virtual void pause_ns(std::uint64_t ns) = 0;
};

}  // namespace platform
