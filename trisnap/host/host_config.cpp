#include "host/host_config.h"

#include <cstdlib>

namespace host {

HostConfig HostConfig::from(const std::function<const char*(const char*)>& lookup) {
  auto text = [&lookup](const char* name) {
    const char* value = lookup(name);
    return std::string(value != nullptr ? value : "");
  };
  HostConfig config;
  config.machine = emulator::MachineConfig::from(lookup);
  config.display = text("TRISNAP_DISPLAY");
  config.screen_dump_dir = text("TRISNAP_SCREENDUMP");
  config.trace_file = text("TRISNAP_TRACE");
  config.port_device = text("TRISNAP_PORT");
  config.formats = text("TRISNAP_FORMAT");
  config.probe = text("TRISNAP_PROBE") == "1";
  // A probe of the digitizer shows no screen, so it opens no window and
  // leaves the terminal as it is.
  if (config.probe) config.display = "none";
  return config;
}

HostConfig HostConfig::from_environment() {
  return from([](const char* name) { return std::getenv(name); });
}

}  // namespace host
