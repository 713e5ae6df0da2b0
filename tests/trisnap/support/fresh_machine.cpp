// Every test runs on a machine of its own: before each test a new emulated
// machine with the default configuration (test scene, digitizer and VGA
// present, no host attached) is bound as the program's machine, and after it
// the machine is dropped. A test that needs another machine binds its own
// over it.
#include <gtest/gtest.h>

#include <memory>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "platform/machine_binding.h"

namespace {

class FreshMachine final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    machine_ = std::make_unique<emulator::Machine>(emulator::MachineConfig{},
                                                   std::make_unique<emulator::TestScene>());
    binding_ = std::make_unique<platform::MachineBinding>(*machine_);
  }
  void OnTestEnd(const ::testing::TestInfo&) override {
    binding_.reset();
    machine_.reset();
  }

 private:
  std::unique_ptr<emulator::Machine> machine_;
  std::unique_ptr<platform::MachineBinding> binding_;
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachine);
  return true;
}();

}  // namespace
