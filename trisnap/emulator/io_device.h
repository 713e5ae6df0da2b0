// A device on the emulated PC's I/O bus: it answers reads and writes of the
// ports it was attached at.
#pragma once

#include <cstdint>

namespace emulator {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual std::uint8_t read(std::uint16_t port) = 0;
  virtual void write(std::uint16_t port, std::uint8_t value) = 0;
};

}  // namespace emulator
