/*
 * Assembles the emulated PC by attaching the timer and printer port to the I/O bus and plugging in
 * the digitizer if present. The process-wide machine is built on first use from environment
 * settings and serves the scene sampling function.
 */
#include "platform/machine.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform {

Machine::Machine(Clock& clock, Scene scene, bool digitizer_present)
    : scene_(std::move(scene)),
      bus_(clock),
      pit_(clock),
      printer_port_(printer_base),
      digitizer_(clock, scene_),
      present_(digitizer_present) {
  bus_.attach(Pit2::counter_port, Pit2::control_port, pit_);
  bus_.attach(Pit2::gate_port, Pit2::output_port, pit_);
  bus_.attach(printer_base, printer_base + 2, printer_port_);
  // The printer port stays on the bus even when no digitizer is plugged into it.
  if (present_) printer_port_.plug(&digitizer_);
}

void Machine::set_scene(Scene scene) {
  scene_ = std::move(scene);
  // Passes the stored scene, so the assignment above must come first.
  digitizer_.set_scene(scene_);
}

namespace {

std::unique_ptr<Machine> make_machine() {
  Scene scene = Scene::test_scene();
  if (const char* path = std::getenv("TRISNAP_SCENE"); path != nullptr && *path != '\0') {
    std::string error;
    std::optional<Scene> loaded = Scene::load(path, error);
    if (!loaded) {
      std::fprintf(stderr, "trisnap: scene file %s: %s\n", path, error.c_str());
      std::exit(1);
    }
    scene = std::move(*loaded);
  }
  const char* digitizer = std::getenv("TRISNAP_DIGITIZER");
  // Just the exact word "absent" unplugs the digitizer; an unset or empty variable leaves it
  // present.
  const bool present = digitizer == nullptr || std::strcmp(digitizer, "absent") != 0;
  return std::make_unique<Machine>(machine_clock(), std::move(scene), present);
}

}  // namespace

Machine& machine() {
  // The clock is created during this initialisation, so it is destroyed after the machine that
  // refers to it.
  static const std::unique_ptr<Machine> the_machine = make_machine();
  return *the_machine;
}

std::uint8_t scene_sample(int x, int y, std::uint64_t t_ns) {
  return machine().scene().sample(x, y, t_ns);
}

}  // namespace platform
