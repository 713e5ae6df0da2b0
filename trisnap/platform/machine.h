// The emulated PC the capture program runs on: its I/O bus with PIT
// channel 2 and the printer adapter at 0x3BC, the digitizer plugged into it,
// and the scene the digitizer's camera sees.
//
// The process has one machine, made on first use from the environment:
//   TRISNAP_SCENE=FILE     the camera sees that binary PGM or PPM image
//                          (otherwise the built-in moving test scene); a bad
//                          or missing file prints a message on standard error
//                          and ends the process with status 1.
//   TRISNAP_DIGITIZER=absent  nothing is plugged into the printer adapter.
//   TRISNAP_REALTIME=1     the clock is paced to the wall clock (clock.h).
// Tests build a Machine of their own, on a clock of their own.
#pragma once

#include <cstdint>
#include <string>

#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/digitizer.h"
#include "platform/pit.h"
#include "platform/printer_port.h"
#include "platform/scene.h"

namespace platform {

class Machine {
 public:
  static constexpr std::uint16_t printer_base = 0x3BC;

  Machine(Clock& clock, Scene scene, bool digitizer_present);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Bus& bus() { return bus_; }
  Clock& clock() { return bus_.clock(); }
  Pit2& pit() { return pit_; }
  PrinterPort& printer_port() { return printer_port_; }
  Digitizer& digitizer() { return digitizer_; }
  const Scene& scene() const { return scene_; }
  void set_scene(Scene scene);
  bool digitizer_present() const { return present_; }

 private:
  Scene scene_;
  Bus bus_;
  Pit2 pit_;
  PrinterPort printer_port_;
  Digitizer digitizer_;
  bool present_;
};

// The process's machine.
Machine& machine();

// The sample (0..63) the process's camera shows at frame column x, row y at
// time t_ns (machine clock), for the scene it was given.
std::uint8_t scene_sample(int x, int y, std::uint64_t t_ns);

}  // namespace platform
