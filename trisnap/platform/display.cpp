/*
 * Connects the VGA adapter to a presenter and an optional screen dump. Ticks render the current
 * graphics picture into a shared frame and show it, while mode changes and the final shutdown
 * render into the same frame for the dump. The process-wide display is configured from the
 * environment and closed by an exit hook.
 */
#include "platform/display.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "platform/video_machine.h"

namespace platform {

Display::Display(VgaAdapter& adapter, std::unique_ptr<Presenter> presenter,
                 std::optional<ScreenDump> dump)
    : adapter_(adapter), presenter_(std::move(presenter)), dump_(std::move(dump)) {
  adapter_.add_observer(this);
}

Display::~Display() {
  // Finishing may still render from the adapter, so it comes before the observer is removed.
  finish();
  adapter_.remove_observer(this);
}

void Display::tick(clock::time_point now) {
  // With a redraw at 0 ms, a tick at 32 ms is skipped and one at 33 ms draws.
  if (finished_ || now - last_redraw_ < kFrameInterval) return;
  last_redraw_ = now;
  if (!adapter_.graphics()) return;
  adapter_.render(frame_);
  presenter_->show(frame_);
}

void Display::mode_changing(const VgaAdapter& adapter, VideoMode next) {
  if (finished_) return;
  // The picture being left must be rendered here, while the adapter still holds it. A change from
  // one graphics mode to another is dumped too.
  if (adapter.graphics() && dump_) {
    adapter.render(frame_);
    dump_->write(frame_);
  }
  if (next == VideoMode::text) presenter_->show_text();
  last_redraw_ = {};   // show the new mode at the next tick
}

void Display::finish() {
  // Makes a second call harmless, since both the exit hook and the destructor may come here.
  if (finished_) return;
  if (adapter_.graphics() && dump_) {
    adapter_.render(frame_);
    dump_->write(frame_);
  }
  presenter_->show_text();
  // A null presenter rather than an empty pointer keeps poll_key() callable after the end.
  presenter_ = std::make_unique<NullPresenter>();   // closes a window now, not never
  finished_ = true;
}

namespace {

Display* make_machine_display() {
  std::string note;
  const bool tty = isatty(STDOUT_FILENO) == 1;
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool display_present = (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
#ifdef TRISNAP_HAVE_SDL
  const bool sdl_built = true;
#else
  const bool sdl_built = false;
#endif
  PresenterKind kind = choose_presenter(std::getenv("TRISNAP_DISPLAY"), sdl_built, display_present, tty, &note);
  std::unique_ptr<Presenter> presenter = make_presenter(kind, tty, &note);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  std::optional<ScreenDump> dump;
  const char* dir = std::getenv("TRISNAP_SCREENDUMP");
  if (dir != nullptr && *dir != '\0') dump.emplace(dir);
  return new Display(machine_vga(), std::move(presenter), std::move(dump));
}

void finish_machine_display() { machine_display().finish(); }

}  // namespace

Display& machine_display() {
  // Lives until the process ends; finished by an exit hook so that the
  // screen is dumped and the terminal given back on every way out.
  static Display* display = [] {
    Display* d = make_machine_display();
    // Registered after construction, so static objects built while making the display are still
    // alive when the hook runs.
    std::atexit(finish_machine_display);
    return d;
  }();
  return *display;
}

}  // namespace platform
