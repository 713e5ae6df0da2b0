#include "emulator/machine.h"

#include "emulator/still_scene.h"
#include "emulator/test_scene.h"

namespace emulator {

Machine::Machine(const MachineConfig& config, std::unique_ptr<Scene> scene)
    : clock_(config.realtime),
      scene_(std::move(scene)),
      bus_(clock_),
      pit_(clock_),
      printer_port_(printer_base),
      digitizer_(clock_, *scene_),
      digitizer_present_(config.digitizer_present),
      bios_(vga_, bus_),
      graphics_(bios_, config.vga_present),
      heap_(config.memory_bytes),
      console_(no_keys_, heap_, clock_) {
  bus_.attach(Pit2::counter_port, Pit2::control_port, pit_);
  bus_.attach(Pit2::gate_port, Pit2::output_port, pit_);
  bus_.attach(printer_port_);
  bus_.attach(VgaAdapter::port_read_index, VgaAdapter::port_data, vga_);
  if (digitizer_present_) printer_port_.plug(&digitizer_);
}

std::unique_ptr<Machine> Machine::create(const MachineConfig& config, std::string& error) {
  std::unique_ptr<Scene> scene;
  if (config.scene_file.empty()) {
    scene = std::make_unique<TestScene>();
  } else {
    std::string why;
    std::optional<StillScene> still = StillScene::load(config.scene_file, why);
    if (!still) {
      error = "scene file " + config.scene_file + ": " + why;
      return nullptr;
    }
    scene = std::make_unique<StillScene>(std::move(*still));
  }
  return std::make_unique<Machine>(config, std::move(scene));
}

}  // namespace emulator
