// The emulated PC as a person uses it: the machine a configuration
// describes, its screen shown by the presenter the configuration asks for
// (and dumped when asked), keys from standard input and the window, every
// port access written to the trace file when one is named; bound as the
// machine the program's calls reach for as long as the station lives.
//
// The scene the configuration names is opened by the scene source the
// station is given (the program's is media/media_scene.h's open_scene, which
// also opens pictures, videos and cameras); without one the machine sees its
// own scene (emulator::Machine::own_scene): a program that captures nothing
// leaves the source out and so never links, nor loads, the media libraries.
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
#include "emulator/scene.h"
#include "emulator/trace_file.h"
#include "host/display.h"
#include "host/host_config.h"
#include "host/stdin_keys.h"
#include "platform/machine_binding.h"
#include "realport/ppdev_backend.h"

namespace host {

// Opens the scene TRISNAP_SCENE names; null, with one line in `error`, when
// it cannot be had.
using SceneSource = std::unique_ptr<emulator::Scene> (*)(const std::string& name,
                                                         std::string& error);

class Station {
 public:
  // The exit status when the configured host port cannot be had.
  static constexpr int port_unusable = 3;

  explicit Station(const HostConfig& config, SceneSource scenes = nullptr);
  ~Station();
  Station(const Station&) = delete;
  Station& operator=(const Station&) = delete;

  emulator::Machine& machine() { return *machine_; }
  Display& display() { return *display_; }
  // The host port the program talks to; null: the emulated one.
  PpdevBackend* host_port() { return host_port_.get(); }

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
