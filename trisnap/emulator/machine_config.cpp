/*
 * Turns the text of the settings, fetched through the caller's lookup, into a MachineConfig. An
 * unset variable and an empty one count alike, and an unexpected word for a switch leaves that
 * switch at its default. Only an unusable memory size adds a warning.
 */
#include "emulator/machine_config.h"

namespace emulator {
namespace {

// A whole number of kilobytes that fits in 32 bits of bytes.
bool parse_kilobytes(const std::string& text, std::uint32_t& bytes) {
  if (text.empty()) return false;
  std::uint64_t kbytes = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    kbytes = kbytes * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after each digit, so kbytes stays small enough that the 64-bit product cannot wrap,
    // however long the text. 4194303 passes as 4294966272 bytes; 4194304 is refused.
    if (kbytes * 1024 > 0xFFFFFFFFu) return false;
  }
  bytes = static_cast<std::uint32_t>(kbytes * 1024);
  return true;
}

}  // namespace

MachineConfig MachineConfig::from(const std::function<const char*(const char*)>& lookup) {
  auto text = [&lookup](const char* name) {
    const char* value = lookup(name);
    return std::string(value != nullptr ? value : "");
  };
  MachineConfig config;
  config.scene_file = text("TRISNAP_SCENE");
  config.digitizer_present = text("TRISNAP_DIGITIZER") != "absent";
  config.vga_present = text("TRISNAP_VGA") != "absent";
  config.realtime = text("TRISNAP_REALTIME") == "1";
  if (const std::string memory = text("TRISNAP_MEMORY"); !memory.empty()) {
    if (!parse_kilobytes(memory, config.memory_bytes)) {
      config.memory_bytes = LargeHeap::default_capacity;
      config.warnings.push_back("TRISNAP_MEMORY=" + memory + " is not a size in kilobytes; using " +
                                std::to_string(LargeHeap::default_capacity / 1024));
    }
  }
  return config;
}

}  // namespace emulator
