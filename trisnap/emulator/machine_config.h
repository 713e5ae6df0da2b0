// The settings of the emulated PC itself:
//   TRISNAP_SCENE=SCENE       what the camera sees (otherwise the built-in
//                             moving test scene): a binary PGM or PPM image,
//                             which the machine reads itself, or a picture,
//                             video or camera (v4l2:DEVICE), which the host
//                             opens
//   TRISNAP_DIGITIZER=absent  nothing is plugged into the printer adapter
//   TRISNAP_VGA=absent        graphics detection finds no adapter
//   TRISNAP_REALTIME=1        the clock is paced to the wall clock
//   TRISNAP_MEMORY=KBYTES     the memory for large blocks (default 16 MiB)
// The host's settings are host/host_config.h's, which reads the environment
// for both.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "emulator/large_heap.h"

namespace emulator {

struct MachineConfig {
  std::string scene_file;  // TRISNAP_SCENE; empty: the test scene
  bool digitizer_present = true;
  bool vga_present = true;
  bool realtime = false;
  std::uint32_t memory_bytes = LargeHeap::default_capacity;
  // Settings that could not be used, one message each; the defaults stand
  // in for them.
  std::vector<std::string> warnings;

  // The configuration the variables above give; `lookup` returns a
  // variable's value or null when it is unset.
  static MachineConfig from(const std::function<const char*(const char*)>& lookup);
};

}  // namespace emulator
