// Every test runs on a machine of its own: before each test a new emulated
// machine with the default configuration (test scene, digitizer and VGA
// present, no host attached) is bound as the program's machine, and after it
// the machine is dropped. A test that needs another machine binds its own
// over it.
#include <gtest/gtest.h>

#include <memory>

#include "support/bound_machine.h"

namespace {

class FreshMachine final : public ::testing::EmptyTestEventListener {
 public:
  void OnTestStart(const ::testing::TestInfo&) override {
    machine_ = std::make_unique<testing_support::BoundMachine>();
  }
  void OnTestEnd(const ::testing::TestInfo&) override { machine_.reset(); }

 private:
  std::unique_ptr<testing_support::BoundMachine> machine_;
};

const bool installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachine);
  return true;
}();

}  // namespace
