#include "realport/port_rig.h"

#include <dlfcn.h>

#include <cstdlib>

#include "emulator/still_scene.h"
#include "support/digitizer_rig.h"

namespace testing_support {

Standin Standin::find() {
  return {reinterpret_cast<TrisnapStandinRecordFn>(dlsym(RTLD_DEFAULT, "trisnap_standin_record")),
          reinterpret_cast<TrisnapStandinCallsFn>(dlsym(RTLD_DEFAULT, "trisnap_standin_calls")),
          reinterpret_cast<TrisnapStandinStallsFn>(dlsym(RTLD_DEFAULT, "trisnap_standin_stalls")),
          reinterpret_cast<TrisnapStandinOpenFn>(dlsym(RTLD_DEFAULT, "trisnap_standin_open"))};
}

std::vector<TrisnapStandinCall> Standin::recorded() const {
  std::size_t count = 0;
  const TrisnapStandinCall* first = calls(&count);
  return std::vector<TrisnapStandinCall>(first, first + count);
}

std::string standin_path() {
  const char* path = std::getenv("TRISNAP_STANDIN_PATH");
  return path != nullptr ? path : "";
}

void set_standin_variable(const char* name, const char* value) {
  if (value != nullptr) setenv(name, value, 1);
  else unsetenv(name);
}

PortRig::PortRig(const std::string& scene_file, const char* stalls)
    : machine_(std::make_unique<emulator::Machine>(emulator::MachineConfig{},
                                                   std::make_unique<emulator::StillScene>(
                                                       patterned_scene()))) {
  set_standin_variable("TRISNAP_STANDIN_SCENE", scene_file.empty() ? nullptr : scene_file.c_str());
  set_standin_variable("TRISNAP_STANDIN_STALLS", stalls);
  backend_ = host::PpdevBackend::open(standin_path(), emulator::Machine::printer_base, error_);
  // Cleared at once so that a later open does not inherit these pauses; the scene variable stays
  // until the next rig sets or clears it.
  set_standin_variable("TRISNAP_STANDIN_STALLS", nullptr);
  if (backend_) binding_ = std::make_unique<platform::MachineBinding>(*machine_, *backend_, *backend_);
  reset_digitize_state();
}

PortRig::~PortRig() {
  // The binding goes first because it was made over the backend and the machine.
  binding_.reset();
  backend_.reset();
  reset_digitize_state();
}

}  // namespace testing_support
