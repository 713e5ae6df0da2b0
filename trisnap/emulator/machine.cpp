/*
 * Assembles the emulated PC: chooses the scene, builds the parts on one shared clock and attaches
 * the devices to the bus. The console starts on an input without keys and with no host.
 */
#include "emulator/machine.h"

#include "emulator/still_scene.h"
#include "emulator/test_scene.h"

namespace emulator {

// `scene` must not be null, as the digitizer is given a reference to what it points to; create()
// returns before this point when no scene could be made.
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
  console_.take_notes_of(scene_.get());
}

std::unique_ptr<Machine> Machine::create(const MachineConfig& config, std::string& error) {
  std::unique_ptr<Scene> scene = own_scene(config.scene_file, error);
  if (!scene) return nullptr;
  return std::make_unique<Machine>(config, std::move(scene));
}

std::unique_ptr<Scene> Machine::own_scene(const std::string& name, std::string& error) {
  // An empty name selects the generated scene, which needs no file; otherwise a failed load gives
  // null and puts the file name and reason in `error`.
  if (name.empty()) return std::make_unique<TestScene>();
  std::string why;
  std::optional<StillScene> still = StillScene::load(name, why);
  if (!still) {
    error = "scene file " + name + ": " + why;
    return nullptr;
  }
  return std::make_unique<StillScene>(std::move(*still));
}

}  // namespace emulator
