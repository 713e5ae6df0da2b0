// The emulated PC as a person uses it: the machine a configuration
// describes, its screen shown by the presenter the configuration asks for
// (and dumped when asked), keys from standard input and the window, every
// port access written to the trace file when one is named; bound as the
// machine the program's calls reach for as long as the station lives.
//
// The scene is the machine's own (a PGM or PPM file, or the test scene) or,
// for pictures, videos and cameras, one the host opens (media_scene.h).
// A configuration that cannot be used (a scene file that cannot be read, a
// trace file that cannot be created) prints "trisnap: ..." on standard error
// and ends the process with status 1; settings that fall back to a default
// are reported on standard error and the run goes on. The screen is finished
// (a graphics screen still showing dumped, the terminal given back) when
// the station is destroyed, so a program keeps its station in a static.
#pragma once

#include <memory>

#include "emulator/machine.h"
#include "emulator/machine_config.h"
#include "emulator/trace_file.h"
#include "host/display.h"
#include "host/stdin_keys.h"
#include "platform/machine_binding.h"

namespace host {

class Station {
 public:
  explicit Station(const emulator::MachineConfig& config);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  emulator::Machine& machine() { return *machine_; }
  Display& display() { return *display_; }

 private:
  std::unique_ptr<emulator::Machine> machine_;
  std::unique_ptr<emulator::TraceFile> trace_;
  StdinKeys keys_;
  emulator::NoKeys no_keys_;    // the machine's input once the station is gone
  std::unique_ptr<Display> display_;
  std::unique_ptr<platform::MachineBinding> binding_;
};

}  // namespace host
