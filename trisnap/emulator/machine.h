// The emulated PC the capture program runs on. It owns every device: the
// clock, the I/O bus with PIT channel 2 (0x42, 0x43, 0x61, 0x62), the
// printer adapter at 0x3BC with the digitizer plugged into it, the VGA
// adapter's DAC ports (0x3C7 to 0x3C9), and the scene the digitizer's camera
// sees; and the services the program's runtime offers on top of them: the
// video BIOS, the graphics library, the console services and the memory for
// large blocks.
//
// A machine is built from a MachineConfig; two machines share nothing. The
// program's calls reach the machine bound with platform::MachineBinding.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/bus.h"
#include "emulator/clock.h"
#include "emulator/console_services.h"
#include "emulator/digitizer.h"
#include "emulator/graphics_library.h"
#include "emulator/key_source.h"
#include "emulator/large_heap.h"
#include "emulator/machine_config.h"
#include "emulator/pit.h"
#include "emulator/printer_port.h"
#include "emulator/scene.h"
#include "emulator/vga_adapter.h"
#include "emulator/video_bios.h"

namespace emulator {

class Machine {
 public:
  static constexpr std::uint16_t printer_base = 0x3BC;

  // A machine whose camera sees `scene`; the configuration's scene file is
  // not read.
  Machine(const MachineConfig& config, std::unique_ptr<Scene> scene);
  // A machine whose camera sees its own scene for the configured scene file.
  // Null, with the reason in `error`, when the file cannot be used.
  static std::unique_ptr<Machine> create(const MachineConfig& config, std::string& error);
  // The scene the machine reads itself for a scene file `name`: the moving
  // test scene when the name is empty, else the file's binary PGM or PPM
  // image. Null, with "scene file NAME: ..." in `error`, when the file
  // cannot be used.
  static std::unique_ptr<Scene> own_scene(const std::string& name, std::string& error);
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Clock& clock() { return clock_; }
  Bus& bus() { return bus_; }
  Pit2& pit() { return pit_; }
  PrinterPort& printer_port() { return printer_port_; }
  Digitizer& digitizer() { return digitizer_; }
  VgaAdapter& vga() { return vga_; }
  VideoBios& bios() { return bios_; }
  GraphicsLibrary& graphics() { return graphics_; }
  ConsoleServices& console() { return console_; }
  LargeHeap& heap() { return heap_; }
  const Scene& scene() const { return *scene_; }
  bool digitizer_present() const { return digitizer_present_; }

 private:
  Clock clock_;
  std::unique_ptr<Scene> scene_;
  Bus bus_;
  Pit2 pit_;
  PrinterPort printer_port_;
  Digitizer digitizer_;
  bool digitizer_present_;
  VgaAdapter vga_;
  VideoBios bios_;
  GraphicsLibrary graphics_;
  LargeHeap heap_;
  NoKeys no_keys_;
  ConsoleServices console_;
};

}  // namespace emulator
