// A VGA adapter alone on a bus of its own, its DAC ports attached, with the
// video BIOS that programs it and a trace of the bus.
#pragma once

#include "emulator/bus.h"
#include "emulator/clock.h"
#include "emulator/trace.h"
#include "emulator/vga_adapter.h"
#include "emulator/video_bios.h"

namespace testing_support {

struct VideoRig {
  VideoRig() {
    bus.attach(emulator::VgaAdapter::port_read_index, emulator::VgaAdapter::port_data, vga);
    bus.set_trace(&trace);
  }
  VideoRig(const VideoRig&) = delete;
  VideoRig& operator=(const VideoRig&) = delete;

  emulator::Clock clock;
  emulator::Bus bus{clock};
  emulator::VgaAdapter vga;
  emulator::VideoBios bios{vga, bus};
  emulator::Trace trace;
};

}  // namespace testing_support
