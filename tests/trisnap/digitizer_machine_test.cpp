// The process's emulated machine as the environment configures it. Each
// case runs in a fresh child process, since the machine is made once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/machine.h"
#include "platform/ports.h"

namespace {

// Starts child processes that set the environment, call the platform functions and exit, and
// judges them by exit code and by what they print to stderr. The variables have to be set before
// the first platform call in the child, since that call builds the machine. The fixture picks the
// style in which the child runs the test binary anew, so it inherits no machine from the parent.
class ProcessMachine : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

TEST_F(ProcessMachine, BadSceneFileEndsTheProcessWithAMessage) {
  const std::string missing = ::testing::TempDir() + "missing-scene.pgm";
  // The child runs the test body again from its top and writes this file a second time, with the
  // same bytes.
  const std::string garbage = write_file("garbage-scene.pgm", "GIF89a....");
  EXPECT_EXIT(
      {
        setenv("TRISNAP_SCENE", missing.c_str(), 1);
        platform::machine();
      },
      ::testing::ExitedWithCode(1), "trisnap: scene file .*missing-scene.pgm: cannot be opened");
  EXPECT_EXIT(
      {
        setenv("TRISNAP_SCENE", garbage.c_str(), 1);
        platform::inportb(0x3BD);
      },
      ::testing::ExitedWithCode(1), "not a binary PGM \\(P5\\) or PPM \\(P6\\) image");
}

TEST_F(ProcessMachine, SceneFileIsWhatTheCameraSees) {
  // A sample is a quarter of its byte: 0x20 is 32 and gives 8, 0xF0 is 240 and gives 60. Opposite
  // corners of the 640x480 picture show one pixel each.
  const std::string path = write_file("two-pixels.pgm", std::string("P5 2 1 255\n") + '\x20' + '\xF0');
  EXPECT_EXIT(
      {
        setenv("TRISNAP_SCENE", path.c_str(), 1);
        const bool ok = platform::scene_sample(0, 0, 0) == 8 && platform::scene_sample(639, 479, 0) == 60 &&
                        !platform::machine().scene().moving();
        std::exit(ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessMachine, WithoutSettingsTheTestSceneAndTheDigitizerAreThere) {
  // Code 2 marks a failed check, as 1 is what a refused scene file gives.
  EXPECT_EXIT(
      {
        unsetenv("TRISNAP_SCENE");
        unsetenv("TRISNAP_DIGITIZER");
        const bool ok = platform::machine().scene().moving() && platform::machine().digitizer_present();
        std::exit(ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(ProcessMachine, AbsentDigitizerLeavesThePrinterPortFloating) {
  EXPECT_EXIT(
      {
        setenv("TRISNAP_DIGITIZER", "absent", 1);
        const bool ok = !platform::machine().digitizer_present() && platform::inportb(0x3BD) == 0x7F;
        std::exit(ok ? 0 : 2);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
