// The emulated machine: its configuration read from the environment's
// settings, the scene it is built with, and machines that share nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "emulator/machine.h"
#include "emulator/machine_config.h"
#include "emulator/still_scene.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine_binding.h"
#include "platform/ports.h"

namespace {

using emulator::Machine;
using emulator::MachineConfig;
using Settings = std::map<std::string, std::string>;

// Checks how settings become a configuration and how a configuration becomes a working machine.
// Settings come from a map through a lookup function that returns null for a missing name, so the
// configuration tests do not depend on the real environment. The machine tests then build from a
// configuration, either with Machine::create, which reads the scene file and can fail with a
// reason, or with the constructor, which is handed a finished scene. The last test reaches its
// machines through the platform calls, which act on whichever machine is bound at the time.
MachineConfig config_of(const Settings& settings) {
  return MachineConfig::from([&settings](const char* name) -> const char* {
    const auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
  });
}

// Binary mode and an explicit length keep the bytes exactly as given, including zero bytes and
// line ends. The open is checked with EXPECT because gtest's ASSERT macros need a function that
// returns void.
std::string write_file(const std::string& name, const std::string& bytes) {
  const std::string path = ::testing::TempDir() + name;
  std::FILE* f = std::fopen(path.c_str(), "wb");
  EXPECT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

TEST(MachineConfig, EachSettingReachesItsField) {
  // With nothing set, both devices are present, time is not real time and there is no warning.
  const MachineConfig none = config_of({});
  EXPECT_EQ(none.scene_file, "");
  EXPECT_TRUE(none.digitizer_present);
  EXPECT_TRUE(none.vga_present);
  EXPECT_FALSE(none.realtime);
  EXPECT_EQ(none.memory_bytes, emulator::LargeHeap::default_capacity);
  EXPECT_TRUE(none.warnings.empty());

  // The last four settings are checked here only through the empty warnings list: they must not
  // cause a complaint.
  const MachineConfig all = config_of({{"TRISNAP_SCENE", "/tmp/s.pgm"},
                                       {"TRISNAP_DIGITIZER", "absent"},
                                       {"TRISNAP_VGA", "absent"},
                                       {"TRISNAP_REALTIME", "1"},
                                       {"TRISNAP_MEMORY", "300"},
                                       {"TRISNAP_DISPLAY", "term"},
                                       {"TRISNAP_SCREENDUMP", "/tmp/dumps"},
                                       {"TRISNAP_TRACE", "/tmp/trace.txt"},
                                       {"TRISNAP_PORT", "/dev/parport1"}});
  EXPECT_EQ(all.scene_file, "/tmp/s.pgm");
  EXPECT_FALSE(all.digitizer_present);
  EXPECT_FALSE(all.vga_present);
  EXPECT_TRUE(all.realtime);
  EXPECT_EQ(all.memory_bytes, 300u * 1024);
  EXPECT_TRUE(all.warnings.empty());
}

TEST(MachineConfig, OnlyTheExactWordsSwitchDevicesAndTime) {
  struct Case {
    const char* name;
    const char* value;
    bool digitizer, vga, realtime;
  };
  // Matching is by exact text: a different case or a trailing space leaves the device present, and
  // for real time only "1" switches it on.
  const Case cases[] = {
      {"TRISNAP_DIGITIZER", "ABSENT", true, true, false},
      {"TRISNAP_DIGITIZER", "", true, true, false},
      {"TRISNAP_VGA", "absent ", true, true, false},
      {"TRISNAP_VGA", "present", true, true, false},
      {"TRISNAP_REALTIME", "yes", true, true, false},
      {"TRISNAP_REALTIME", "0", true, true, false},
      {"TRISNAP_REALTIME", "1", true, true, true},
  };
  for (const Case& c : cases) {
    const MachineConfig config = config_of({{c.name, c.value}});
    EXPECT_EQ(config.digitizer_present, c.digitizer) << c.name << "=" << c.value;
    EXPECT_EQ(config.vga_present, c.vga) << c.name << "=" << c.value;
    EXPECT_EQ(config.realtime, c.realtime) << c.name << "=" << c.value;
  }
}

TEST(MachineConfig, MemorySizeInKilobytesOrTheDefaultWithAWarning) {
  struct Case {
    const char* value;
    std::uint32_t bytes;
    bool warned;
  };
  const std::uint32_t fallback = emulator::LargeHeap::default_capacity;
  // The limit comes from the byte count having 32 bits: 4194303 * 1024 is 4294966272, which still
  // fits, while 4194304 * 1024 is exactly 2^32. Zero is a valid size and must not be taken for
  // "unset". An empty value gives the default without a warning, unlike text that is not a number.
  const Case cases[] = {
      {"", fallback, false},        {"0", 0, false},           {"100", 102'400, false},
      {"4194303", 4194303u * 1024, false},
      {"4194304", fallback, true},  // 4 GiB does not fit in 32 bits
      {"99999999999999999999", fallback, true},
      {"12k", fallback, true},      {"-5", fallback, true},     {" 7", fallback, true},
  };
  for (const Case& c : cases) {
    const MachineConfig config = config_of({{"TRISNAP_MEMORY", c.value}});
    EXPECT_EQ(config.memory_bytes, c.bytes) << c.value;
    // This must be an ASSERT, since the next check indexes warnings[0].
    ASSERT_EQ(config.warnings.size(), c.warned ? 1u : 0u) << c.value;
    if (c.warned) {
      EXPECT_EQ(config.warnings[0],
                std::string("TRISNAP_MEMORY=") + c.value + " is not a size in kilobytes; using 16384");
    }
  }
}

TEST(Machine, ConfiguredSceneFileIsWhatTheCameraSees) {
  std::string error;
  MachineConfig config;
  std::unique_ptr<Machine> moving = Machine::create(config, error);
  ASSERT_NE(moving, nullptr);
  EXPECT_TRUE(moving->scene().moving()) << "no file: the test scene";

  // The header ends at the single newline, so 0x20 is the first pixel although it is also a space
  // character. Samples keep the upper six of eight bits: 0x20 >> 2 = 8 at the left edge and 0xF0
  // >> 2 = 60 at the right.
  config.scene_file = write_file("two-pixels.pgm", std::string("P5 2 1 255\n") + '\x20' + '\xF0');
  std::unique_ptr<Machine> still = Machine::create(config, error);
  ASSERT_NE(still, nullptr) << error;
  EXPECT_FALSE(still->scene().moving());
  EXPECT_EQ(still->scene().sample(0, 0, 0), 8);
  EXPECT_EQ(still->scene().sample(639, 479, 0), 60);
}

TEST(Machine, UnusableSceneFileGivesNoMachineAndTheReason) {
  struct Case {
    std::string path;
    std::string error;
  };
  // The message is "scene file", the path and a colon, followed by the reason the scene loader
  // gave.
  const Case cases[] = {
      {::testing::TempDir() + "missing-scene.pgm",
       "scene file " + ::testing::TempDir() + "missing-scene.pgm: cannot be opened"},
      {write_file("garbage-scene.pgm", "GIF89a...."),
       "scene file " + ::testing::TempDir() +
           "garbage-scene.pgm: not a binary PGM (P5) or PPM (P6) image"},
  };
  for (const Case& c : cases) {
    MachineConfig config;
    config.scene_file = c.path;
    std::string error;
    EXPECT_EQ(Machine::create(config, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error);
  }
}

TEST(Machine, TwoMachinesSideBySideShareNothing) {
  // A: digitizer and VGA present, a small memory. B: neither, a still scene,
  // the default memory.
  MachineConfig config_a;
  // This differs from the default size that B keeps, so the two free-memory figures cannot be
  // confused.
  config_a.memory_bytes = 400 * 1024;
  MachineConfig config_b;
  config_b.digitizer_present = false;
  config_b.vga_present = false;
  // The levels 21 and 42 are below 64, so they come back unchanged as six-bit samples and show
  // which machine's scene was read.
  Machine a(config_a, std::make_unique<emulator::StillScene>(std::vector<std::uint8_t>(640 * 480, 21)));
  Machine b(config_b, std::make_unique<emulator::StillScene>(std::vector<std::uint8_t>(640 * 480, 42)));

  std::uint8_t status_a = 0, status_b = 0;
  std::uint32_t free_a = 0, free_b = 0;
  int graphics_a = 0, graphics_b = 0;
  // The lambda names no machine: its calls go to the one bound in the enclosing block. Each
  // binding therefore sits in a block of its own and ends before the next one begins.
  auto use = [](std::uint8_t& status, std::uint32_t& free_memory, int& graphics) {
    platform::outportb(0x3BE, 0x0B);      // control at rest
    status = platform::inportb(0x3BD);
    free_memory = console::free_memory();
    std::int16_t driver = 0, mode = 0;
    registerbgidriver(egavga_driver);
    initgraph(&driver, &mode, "");
    // The result is read before closegraph, so it tells how opening went.
    graphics = graphresult();
    closegraph();
  };
  {
    platform::MachineBinding bind(a);
    use(status_a, free_a, graphics_a);
  }
  // Both clocks are read between the two blocks. A's must still show the same time after B has
  // run, and B's must have moved by at least the 5 ms delay, which is 5'000'000 ns.
  const std::uint64_t a_after = a.clock().now_ns();
  const std::uint64_t b_before = b.clock().now_ns();
  {
    platform::MachineBinding bind(b);
    use(status_b, free_b, graphics_b);
    console::delay_ms(5);
  }

  EXPECT_NE(status_a, emulator::PrinterPort::floating_status) << "the digitizer drives A's status";
  EXPECT_EQ(status_b, emulator::PrinterPort::floating_status) << "nothing is plugged into B";
  EXPECT_EQ(free_a, 400u * 1024);
  EXPECT_EQ(free_b, emulator::LargeHeap::default_capacity);
  EXPECT_EQ(graphics_a, GRAPHICS_OK);
  EXPECT_EQ(graphics_b, GRAPHICS_NO_ADAPTER);
  EXPECT_EQ(a.scene().sample(10, 10, 0), 21);
  EXPECT_EQ(b.scene().sample(10, 10, 0), 42);
  EXPECT_EQ(a.clock().now_ns(), a_after) << "B's accesses and waits cost A no time";
  EXPECT_GE(b.clock().now_ns() - b_before, 5'000'000u);
  EXPECT_EQ(a.bios().mode(), bios::MODE_TEXT);
  EXPECT_GT(a.clock().now_ns(), 2 * 769 * emulator::Bus::access_ns)
      << "A's graphics start loaded the colour registers through its bus twice";
}

}  // namespace
