#include "host/station.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/out_of_memory.h"
#include "platform/interfaces/note.h"

namespace host {
namespace {

// How often the clock lets the display look at the wall clock: a millisecond
// of virtual time is a few thousand port accesses.
constexpr std::uint64_t watch_interval_ns = 1'000'000;

[[noreturn]] void fail(const std::string& message, int status = 1) {
  platform::say(platform::plain_note(message));
  std::exit(status);
}

bool window_system_present() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::unique_ptr<Display> make_display(emulator::VgaAdapter& adapter, const HostConfig& config) {
#ifdef TRISNAP_HAVE_SDL
  const bool sdl_built = true;
#else
  const bool sdl_built = false;
#endif
  std::string note;
  const bool tty = isatty(STDOUT_FILENO) == 1;
  const PresenterKind kind =
      choose_presenter(config.display.c_str(), sdl_built, window_system_present(), tty, &note);
  std::unique_ptr<Presenter> presenter = make_presenter(kind, tty, &note);
  if (!note.empty()) platform::say(platform::plain_note(note));
  std::optional<ScreenDump> dump;
  if (!config.screen_dump_dir.empty()) dump.emplace(config.screen_dump_dir);
  return std::make_unique<Display>(adapter, std::move(presenter), std::move(dump));
}

}  // namespace

Station::Station(const HostConfig& config, SceneSource scenes) {
  end_cleanly_without_memory();
  // A file-size limit makes a write fail, which the program reports with
  // its own status, instead of ending the process.
  std::signal(SIGXFSZ, SIG_IGN);
  for (const std::string& warning : config.machine.warnings)
    platform::say(platform::plain_note(warning));
  std::string error;
  std::unique_ptr<emulator::Scene> scene =
      (scenes != nullptr ? scenes : emulator::Machine::own_scene)(config.machine.scene_file, error);
  if (!scene) fail(error);
  machine_ = std::make_unique<emulator::Machine>(config.machine, std::move(scene));
  if (!config.trace_file.empty()) {
    trace_ = emulator::TraceFile::create(config.trace_file, error);
    if (!trace_) fail("trace file " + config.trace_file + ": " + error);
  }
  if (!config.port_device.empty()) {
    PpdevPort::Error port_error{};
    host_port_ =
        PpdevBackend::open(config.port_device, emulator::Machine::printer_base, port_error);
    if (!host_port_) fail(describe(port_error, config.port_device), port_unusable);
  }
  // The trace holds the accesses of the port the program talks to, each on
  // its own clock: the emulated bus's on virtual time, the host port's on the
  // host's.
  if (trace_ && host_port_) host_port_->set_trace(trace_.get());
  else if (trace_) machine_->bus().set_trace(trace_.get());
  display_ = make_display(machine_->vga(), config);
  machine_->console().connect(keys_, display_.get());
  // A person watching sees the screen while captures run, and the waits
  // meant for them take wall time.
  if (display_->watched()) {
    machine_->clock().set_watcher(display_.get(), watch_interval_ns);
    if (host_port_) host_port_->set_host(display_.get());
    machine_->console().set_wall_waits(true);
  }
  binding_ = host_port_
                 ? std::make_unique<platform::MachineBinding>(*machine_, *host_port_, *host_port_)
                 : std::make_unique<platform::MachineBinding>(*machine_);
}

Station::~Station() {
  binding_.reset();
  machine_->clock().set_watcher(nullptr, 0);
  if (host_port_) {
    host_port_->set_host(nullptr);
    host_port_->set_trace(nullptr);
  }
  machine_->console().set_wall_waits(false);
  // What the scene met during the last capture is said too.
  machine_->console().say_scene_notes();
  display_->finish();
  machine_->console().connect(no_keys_, nullptr);
  machine_->bus().set_trace(nullptr);
}

}  // namespace host
