// The configuration of a run read from the environment's settings: the
// machine's own and the host's, each reaching its field, the host's read as
// they are given.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "host/host_config.h"

namespace {

using host::HostConfig;
using Settings = std::map<std::string, std::string>;

HostConfig config_of(const Settings& settings) {
  return HostConfig::from([&settings](const char* name) -> const char* {
    const auto it = settings.find(name);
    return it == settings.end() ? nullptr : it->second.c_str();
  });
}

// The machine's settings are MachineConfig's (machine_test.cpp); here they
// only have to come through.
TEST(HostConfig, EachSettingReachesItsField) {
  const HostConfig none = config_of({});
  EXPECT_EQ(none.machine.scene_file, "");
  EXPECT_EQ(none.display, "");
  EXPECT_EQ(none.screen_dump_dir, "");
  EXPECT_EQ(none.trace_file, "");
  EXPECT_EQ(none.port_device, "");
  EXPECT_FALSE(none.probe);

  const HostConfig all = config_of({{"TRISNAP_SCENE", "/tmp/s.pgm"},
                                    {"TRISNAP_MEMORY", "300"},
                                    {"TRISNAP_DISPLAY", "term"},
                                    {"TRISNAP_SCREENDUMP", "/tmp/dumps"},
                                    {"TRISNAP_TRACE", "/tmp/trace.txt"},
                                    {"TRISNAP_PORT", "/dev/parport1"}});
  EXPECT_EQ(all.machine.scene_file, "/tmp/s.pgm");
  EXPECT_EQ(all.machine.memory_bytes, 300u * 1024);
  EXPECT_EQ(all.display, "term");
  EXPECT_EQ(all.screen_dump_dir, "/tmp/dumps");
  EXPECT_EQ(all.trace_file, "/tmp/trace.txt");
  EXPECT_EQ(all.port_device, "/dev/parport1");
  EXPECT_FALSE(all.probe);
  EXPECT_TRUE(all.machine.warnings.empty());
}

// A probe is asked for by 1 only, as TRISNAP_REALTIME is, and shows no
// screen whatever the display setting.
TEST(HostConfig, OnlyOneAsksForAProbe) {
  for (const char* value : {"0", "", "yes", "true", "10"}) {
    const HostConfig config = config_of({{"TRISNAP_PROBE", value}, {"TRISNAP_DISPLAY", "sdl"}});
    EXPECT_FALSE(config.probe) << value;
    EXPECT_EQ(config.display, "sdl") << value;
  }
  const HostConfig probe = config_of({{"TRISNAP_PROBE", "1"}, {"TRISNAP_DISPLAY", "sdl"}});
  EXPECT_TRUE(probe.probe);
  EXPECT_EQ(probe.display, "none");
}

TEST(HostConfig, TheMachinesWarningsComeThrough) {
  const HostConfig config = config_of({{"TRISNAP_MEMORY", "lots"}, {"TRISNAP_DISPLAY", "none"}});
  EXPECT_EQ(config.machine.memory_bytes, emulator::LargeHeap::default_capacity);
  ASSERT_EQ(config.machine.warnings.size(), 1u);
  EXPECT_NE(config.machine.warnings[0].find("TRISNAP_MEMORY=lots"), std::string::npos);
  EXPECT_EQ(config.display, "none");
}

}  // namespace
