// The emulated machine a benchmark runs on: the default configuration (test
// scene unless another is given, digitizer and VGA present), bound as the
// program's machine, with no host attached, so nothing is shown and nothing
// waits for the wall clock.
#pragma once

#include <memory>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "platform/machine_binding.h"

namespace bench {

class BenchMachine {
 public:
  explicit BenchMachine(std::unique_ptr<emulator::Scene> scene = std::make_unique<emulator::TestScene>())
      : machine_(emulator::MachineConfig{}, std::move(scene)), binding_(machine_) {}
  emulator::Machine& machine() { return machine_; }

 private:
  emulator::Machine machine_;
  platform::MachineBinding binding_;
};

}  // namespace bench
