// Test helpers for the digitizer: an emulated machine of the test's own with
// a still scene, bound as the program's machine and traced; and two stand-ins
// for the digitizer that drive the status register from a script.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "digitize.h"
#include "emulator/clock.h"
#include "emulator/machine.h"
#include "emulator/printer_port.h"
#include "emulator/still_scene.h"
#include "emulator/trace.h"
#include "platform/machine_binding.h"
#include "support/bound_machine.h"

namespace testing_support {

// A still scene whose samples differ from column to column and row to row:
// sample = (3 * x + 5 * y) mod 64.
emulator::StillScene patterned_scene();

// Sets the DIGITIZE module's state back to its program-start values.
void reset_digitize_state();

// A bound machine of its own seeing a still scene, with the DIGITIZE
// module's state set back when it is made and when it goes.
class MachineRig : public BoundMachine {
 public:
  explicit MachineRig(emulator::StillScene scene = patterned_scene(), bool digitizer_present = true);
  ~MachineRig();
};

// A stand-in for the digitizer whose status byte follows a waveform of
// segments repeated forever: each segment holds status bit 3 low or high for
// a number of nanoseconds. Status bits 4-7 read 0.
class WaveformDevice : public emulator::ParallelDevice {
 public:
  struct Segment {
    bool low;
    std::uint64_t ns;
  };

  WaveformDevice(const emulator::Clock& clock, std::vector<Segment> segments,
                 std::uint64_t start_ns);

  void data_written(std::uint8_t) override {}
  void control_written(std::uint8_t) override {}

 protected:
  // Held until the current segment ends.
  Status status_at(std::uint64_t now) override;

 private:
  std::vector<Segment> segments_;
  std::uint64_t period_ns_ = 0;
  std::uint64_t start_ns_;
};

// A stand-in that answers status reads with the given bytes in order, then
// repeats the last one.
class ScriptedStatus : public emulator::ParallelDevice {
 public:
  explicit ScriptedStatus(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  void data_written(std::uint8_t) override {}
  void control_written(std::uint8_t) override {}
  std::size_t reads() const { return next_; }

 protected:
  Status status_at(std::uint64_t) override {
    const std::uint8_t b = bytes_[next_ < bytes_.size() ? next_ : bytes_.size() - 1];
    ++next_;
    return {b, 0};
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t next_ = 0;
};

}  // namespace testing_support
