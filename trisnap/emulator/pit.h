// Channel 2 of the emulated PC's programmable interval timer, with the gate
// and output bits of the system control ports.
//
// Ports:
//   0x43  write  control word. Bits 7-6 select the channel (only 10, channel
//                2, is answered here); bits 5-4 the access (00 latch the
//                count, 01 low byte, 10 high byte, 11 low then high); bits
//                3-1 the mode; bit 0 BCD (not modelled: counts are binary).
//   0x42  read/write  channel 2's count, one byte per access as the access
//                bits say.
//   0x61  read/write  bit 0 is channel 2's gate; the byte reads back as
//                last written.
//   0x62  read   bit 5 is channel 2's output; the other bits read 0.
//
// Mode 1, the hardware-triggered one-shot, is the mode modelled: once a
// control word and a full count are written the output is high; a rising
// gate (re)starts the shot: the output goes low at once and high again after
// count ticks of the 1,193,182 Hz input clock (a count of 0 means 65536).
// Before channel 2 has a mode-1 control word and its count, and in any other
// mode, the gate does nothing and the output reads high.
#pragma once

#include <cstdint>

#include "emulator/clock.h"
#include "emulator/io_device.h"

namespace emulator {

// How a control word says the count is read and written (bits 5-4).
enum class PitAccess : std::uint8_t { latch = 0, low_byte = 1, high_byte = 2, low_then_high = 3 };

// The counting modes (bits 3-1); only the hardware-triggered one-shot is
// modelled.
enum class PitMode : std::uint8_t {
  interrupt_on_terminal_count = 0,
  hardware_one_shot = 1,
  rate_generator = 2,
  square_wave = 3,
  software_strobe = 4,
  hardware_strobe = 5,
};

// A control word written to 0x43, field by field.
struct PitControlWord {
  std::uint8_t raw;
  std::uint8_t channel() const { return static_cast<std::uint8_t>(raw >> 6); }  // 3: read-back
  PitAccess access() const { return static_cast<PitAccess>((raw >> 4) & 3); }
  PitMode mode() const { return static_cast<PitMode>((raw >> 1) & 7); }
  bool bcd() const { return (raw & 1) != 0; }
};

class Pit2 : public IoDevice {
 public:
  static constexpr std::uint16_t counter_port = 0x42;
  static constexpr std::uint16_t control_port = 0x43;
  static constexpr std::uint16_t gate_port = 0x61;
  static constexpr std::uint16_t output_port = 0x62;
  static constexpr std::uint64_t input_hz = 1'193'182;
  static constexpr std::uint8_t channel = 2;        // the channel a control word selects
  static constexpr std::uint8_t gate_bit = 0x01;    // of port 0x61
  static constexpr std::uint8_t output_bit = 0x20;  // of port 0x62

  explicit Pit2(const Clock& clock) : clock_(clock) {}

  std::uint8_t read(std::uint16_t port) override;
  void write(std::uint16_t port, std::uint8_t value) override;

  bool output() const;

  // Nanoseconds that a count of ticks lasts, rounded.
  static std::uint64_t ticks_ns(std::uint32_t ticks) {
    return (static_cast<std::uint64_t>(ticks) * 1'000'000'000 + input_hz / 2) / input_hz;
  }

 private:
  void write_control(std::uint8_t value);
  void write_count(std::uint8_t value);
  std::uint8_t read_count();
  std::uint16_t current_count() const;
  std::uint32_t reload_ticks() const { return reload_ == 0 ? 65536u : reload_; }

  const Clock& clock_;
  // programming
  PitAccess access_ = PitAccess::latch;                  // of the last control word
  PitMode mode_ = PitMode::interrupt_on_terminal_count;  // of the last control word
  bool armed_ = false;                                   // mode 1 with a complete count
  bool low_byte_next_ = true;     // which count byte the next write sets (low then high)
  std::uint16_t reload_ = 0;      // the count written
  std::uint8_t pending_low_ = 0;  // low byte waiting for its high byte
  // counting
  bool triggered_ = false;        // a shot has started since arming
  std::uint64_t trigger_ns_ = 0;  // when the last shot started
  bool latched_ = false;          // a latched count waits to be read
  std::uint16_t latch_ = 0;       // the latched count
  bool read_low_next_ = true;     // which count byte the next read gives (low then high)
  // system control port
  std::uint8_t port61_ = 0;  // last value written to 0x61
};

}  // namespace emulator
