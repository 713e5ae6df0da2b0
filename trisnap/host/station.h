// The emulated PC as a person uses it: the machine a configuration
// describes, its screen shown by the presenter the configuration asks for
// (and dumped when asked), keys from standard input and the window, every
// port access written to the trace file when one is named; bound as the
// machine the program's calls reach for as long as the station lives.
//
// The scene is the machine's own (a PGM or PPM file, or the test scene) or,
// for pictures, videos and cameras, one the host opens (media_scene.h) when
// the station is given the means: a program that captures nothing leaves
// them out and so never links, nor loads, the media libraries.
//
// With a host parallel port configured (TRISNAP_PORT), the program's ports
// and its waits go to that port and the host's clock instead (ppdev_backend.h)
// while the screen, keys and console stay the emulated PC's: this is the one
// place where the port backend is chosen.
//
// A configuration that cannot be used (a scene file that cannot be read, a
// trace file that cannot be created) prints "trisnap: ..." on standard error
// and ends the process with status 1; a host port that cannot be had (no such
// device, no permission, held by another program) does the same with status
// port_unusable, before anything is shown; settings that fall back to a
// default are reported on standard error and the run goes on. From its start
// a failed allocation ends the process cleanly (out_of_memory.h) and a
// file-size limit no longer ends it. The screen is finished
// (a graphics screen still showing dumped, the terminal given back) when
// the station is destroyed, so a program keeps its station in a static.
#pragma once

#include <memory>
#include <string>

#include "emulator/machine.h"
#include "emulator/machine_config.h"
#include "emulator/trace_file.h"
#include "host/display.h"
#include "host/stdin_keys.h"
#include "platform/machine_binding.h"
#include "realport/ppdev_backend.h"

namespace host {

// How a station tells and opens the scenes the emulator does not read
// itself (names_media_scene and open_media_scene of media_scene.h).
struct MediaScenes {
  bool (*names)(const std::string& name);
  std::unique_ptr<emulator::Scene> (*open)(const std::string& name, std::string& error);
};

class Station {
 public:
  // The exit status when the configured host port cannot be had.
  static constexpr int port_unusable = 3;

  explicit Station(const emulator::MachineConfig& config, const MediaScenes* media = nullptr);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  emulator::Machine& machine() { return *machine_; }
  Display& display() { return *display_; }

 private:
  std::unique_ptr<emulator::Machine> machine_;
  std::unique_ptr<emulator::TraceFile> trace_;
  std::unique_ptr<PpdevBackend> host_port_;  // null: the emulated port
  StdinKeys keys_;
  emulator::NoKeys no_keys_;  // the machine's input once the station is gone
  std::unique_ptr<Display> display_;
  std::unique_ptr<platform::MachineBinding> binding_;
};

}  // namespace host
