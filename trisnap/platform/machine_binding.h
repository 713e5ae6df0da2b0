// Which machine the program's calls reach: ports, pauses and interrupt
// masking (ports.h), the video BIOS (bios.h), the graphics library
// (graphics.h) and the console services (console.h); and which file system
// its files are opened on (files.h).
//
// A binding points all of them at one emulated machine for as long as it
// lives and then gives the previous binding back, so bindings nest. The
// program's port calls go to the machine's I/O bus and its timing questions
// to the machine's virtual clock, unless the binding is given another port
// backend and clock (a printer port of the host, say); its files are the
// host's unless the binding is given another file system (one in memory,
// say): those choices are made here and nowhere else. A call with no
// machine bound ends the process with a message.
#pragma once

#include "emulator/machine.h"
#include "platform/files.h"
#include "platform/interfaces/port_backend.h"
#include "platform/interfaces/time_source.h"

namespace platform {

class MachineBinding {
 public:
  explicit MachineBinding(emulator::Machine& machine);
  // The machine's services, with ports and time from elsewhere.
  MachineBinding(emulator::Machine& machine, PortBackend& ports, const TimeSource& time);
  // The machine's services, with files from elsewhere.
  MachineBinding(emulator::Machine& machine, FileSystem& files);
  MachineBinding(emulator::Machine& machine, PortBackend& ports, const TimeSource& time,
                 FileSystem& files);
  ~MachineBinding();
  MachineBinding(const MachineBinding&) = delete;
  MachineBinding& operator=(const MachineBinding&) = delete;

  emulator::Machine& machine() const { return machine_; }
  PortBackend& ports() const { return ports_; }
  const TimeSource& time() const { return time_; }
  FileSystem& files() const { return files_; }

  // The machine's own bus when it is the ports and the machine's clock the
  // time of this binding, and the machine's clock when it is the time, else
  // null: the program's port calls and waits then reach them by direct
  // calls, which keeps a capture's millions of accesses cheap.
  emulator::Bus* machine_bus() const { return machine_bus_; }
  const emulator::Clock* machine_clock() const { return machine_clock_; }

 private:
  emulator::Machine& machine_;
  PortBackend& ports_;
  const TimeSource& time_;
  HostFileSystem host_files_;
  FileSystem& files_;
  emulator::Bus* machine_bus_;
  const emulator::Clock* machine_clock_;
  const MachineBinding* previous_;
};

namespace binding_detail {
extern const MachineBinding* current;
// The machine bus and clock of the binding in force (null when it has none,
// or when none is in force): a port call or a wait reaches them with one
// load.
extern emulator::Bus* current_bus;
extern const emulator::Clock* current_clock;
[[noreturn]] void none_bound();
}  // namespace binding_detail

// The binding in force.
inline const MachineBinding& bound() {
  if (binding_detail::current == nullptr) binding_detail::none_bound();
  return *binding_detail::current;
}

}  // namespace platform
