// Everything a run of trisnap or pcxshow is configured with, read from the
// environment in one place (from_environment): the emulated PC's own
// settings (emulator/machine_config.h) and the host's:
//   TRISNAP_DISPLAY=KIND      how the screen is shown: sdl, term, none, auto
//   TRISNAP_SCREENDUMP=DIR    each graphics screen left is saved in DIR
//   TRISNAP_TRACE=FILE        every port access is written to FILE
//   TRISNAP_PORT=DEVICE       the program's printer port is that parallel
//                             port of the host (a /dev/parportN) instead of
//                             the emulated one, with the digitizer on it
//   TRISNAP_FORMAT=LIST       the formats each saved picture is written in,
//                             comma-separated: pcx (always), png
//   TRISNAP_PROBE=1           the digitizer is looked at and reported on
//                             instead of a run, with no screen shown
#pragma once

#include <functional>
#include <string>

#include "emulator/machine_config.h"

namespace host {

struct HostConfig {
  emulator::MachineConfig machine;
  std::string display;          // empty: automatic
  std::string screen_dump_dir;  // empty: no dumps
  std::string trace_file;       // empty: no trace
  std::string port_device;      // empty: the emulated port
  std::string formats;          // empty: PCX files only
  bool probe = false;           // a probe of the digitizer instead of a run

  // The configuration the variables give; `lookup` returns a variable's
  // value or null when it is unset.
  static HostConfig from(const std::function<const char*(const char*)>& lookup);
  static HostConfig from_environment();
};

}  // namespace host
