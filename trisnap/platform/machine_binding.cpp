/*
 * Keeps a chain of live bindings: constructing one saves the current binding and installs itself,
 * and destroying it puts the saved one back. Two globals mirror the binding's bus and clock and
 * must change with it, because port calls test them first.
 */
#include "platform/machine_binding.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace binding_detail {

const MachineBinding* current = nullptr;
emulator::Bus* current_bus = nullptr;
const emulator::Clock* current_clock = nullptr;

void none_bound() {
  std::fputs("trisnap: no machine is bound to the program\n", stderr);
  std::abort();
}

}  // namespace binding_detail

using binding_detail::current;
using binding_detail::current_bus;
using binding_detail::current_clock;

MachineBinding::MachineBinding(emulator::Machine& machine)
    : MachineBinding(machine, machine.bus(), machine.clock()) {}

MachineBinding::MachineBinding(emulator::Machine& machine, PortBackend& ports,
                               const TimeSource& time)
    : MachineBinding(machine, ports, time, host_files_) {}

MachineBinding::MachineBinding(emulator::Machine& machine, FileSystem& files)
    : MachineBinding(machine, machine.bus(), machine.clock(), files) {}

// The direct bus needs both the machine's ports and its clock, since await_bits times its reads by
// the bus's clock; given another clock, machine_bus_ stays null.
MachineBinding::MachineBinding(emulator::Machine& machine, PortBackend& ports,
                               const TimeSource& time, FileSystem& files)
    : machine_(machine),
      ports_(ports),
      time_(time),
      files_(files),
      machine_bus_(&ports == &machine.bus() && &time == &machine.clock() ? &machine.bus()
                                                                         : nullptr),
      machine_clock_(&time == &machine.clock() ? &machine.clock() : nullptr),
      previous_(current) {
  current = this;
  current_bus = machine_bus_;
  current_clock = machine_clock_;
}

// Bindings must end in reverse order of construction, or a destroyed one could become current
// again.
MachineBinding::~MachineBinding() {
  current = previous_;
  current_bus = previous_ != nullptr ? previous_->machine_bus_ : nullptr;
  current_clock = previous_ != nullptr ? previous_->machine_clock_ : nullptr;
}

}  // namespace platform
