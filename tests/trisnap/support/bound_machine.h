// An emulated machine of its own, bound as the program's machine for as long
// as it lives, with a trace that records the bus when switched on: the one
// fixture that tests (fresh_machine.cpp, digitizer_rig.h) and benches build
// their machine with. By default it has the default configuration (digitizer
// and VGA present) and sees the moving test scene; no host is attached, so
// nothing is shown and nothing waits for the wall clock.
#pragma once

#include <memory>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "emulator/trace.h"
#include "platform/machine_binding.h"

namespace testing_support {

class BoundMachine {
 public:
  explicit BoundMachine(
      std::unique_ptr<emulator::Scene> scene = std::make_unique<emulator::TestScene>(),
      const emulator::MachineConfig& config = {})
      : machine_(std::make_unique<emulator::Machine>(config, std::move(scene))),
        binding_(std::make_unique<platform::MachineBinding>(*machine_)) {}
  BoundMachine(const BoundMachine&) = delete;
  BoundMachine& operator=(const BoundMachine&) = delete;

  emulator::Machine& machine() { return *machine_; }
  emulator::Clock& clock() { return machine_->clock(); }
  emulator::Trace& trace() { return trace_; }
  void trace_on() { machine_->bus().set_trace(&trace_); }
  void trace_off() { machine_->bus().set_trace(nullptr); }

 private:
  std::unique_ptr<emulator::Machine> machine_;
  emulator::Trace trace_;
  std::unique_ptr<platform::MachineBinding> binding_;  // given back first
};

}  // namespace testing_support
