// Test helpers for the real-port backend: the ppdev stand-in preloaded into
// the test's process (standin/ppdev_standin.cpp) answers the path named by
// TRISNAP_STANDIN_PATH, and a PortRig opens that path as the program's
// printer port, bound with an emulated machine for the other services.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "emulator/machine.h"
#include "platform/machine_binding.h"
#include "realport/ppdev_backend.h"
#include "realport/standin/ppdev_standin.h"

namespace testing_support {

// The stand-in's own functions, looked up in the process.
struct Standin {
  TrisnapStandinRecordFn record;
  TrisnapStandinCallsFn calls;
  TrisnapStandinStallsFn stalls;
  TrisnapStandinOpenFn open;

  // Null members when the stand-in is not preloaded.
  static Standin find();
  bool present() const { return record != nullptr && calls != nullptr && stalls != nullptr && open != nullptr; }
  std::vector<TrisnapStandinCall> recorded() const;
};

// The path the stand-in answers; empty when it is not configured.
std::string standin_path();

// Sets or clears (null) an environment variable the stand-in reads when the
// device is opened.
void set_standin_variable(const char* name, const char* value);

// The stand-in's device opened as the program's printer port at 0x3BC, the
// program's waits on the host's clock.
class PortRig {
 public:
  // The stand-in's camera sees `scene_file` (empty: its moving scene), and
  // pauses as `stalls` says (TRISNAP_STANDIN_STALLS; null: none).
  explicit PortRig(const std::string& scene_file = "", const char* stalls = nullptr);
  ~PortRig();
  PortRig(const PortRig&) = delete;
  PortRig& operator=(const PortRig&) = delete;

  bool opened() const { return backend_ != nullptr; }
  host::PpdevBackend& backend() { return *backend_; }
  const host::PpdevPort::Error& error() const { return error_; }

 private:
  std::unique_ptr<emulator::Machine> machine_;
  host::PpdevPort::Error error_{};
  std::unique_ptr<host::PpdevBackend> backend_;
  std::unique_ptr<platform::MachineBinding> binding_;
};

}  // namespace testing_support
