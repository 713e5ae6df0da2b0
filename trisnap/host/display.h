// The emulated screen as a person sees it: hands the adapter's picture to a
// presenter at most about 30 times a second, and to the screen dump each time
// a graphics screen is left.
//
// Nothing here runs on its own. The console services call refresh() while
// the program waits or tests for a key (on a host port, the port calls it
// between the columns of a capture), and the machine's clock, watched, calls
// time_passed() every millisecond of virtual time, so the screen is shown as
// it is also while a capture runs. Either only looks at the wall clock
// unless a frame interval has passed, except that the first refresh() after
// a mode change shows the new mode at once: the program has drawn its
// picture then and goes on to wait or to capture the next. A redraw costs
// wall time and never virtual time, so the captures and their port accesses
// stay the same.
//
// Notes for the person running the program are said on standard error as
// they come, unless the presenter's picture hides standard error (the
// terminal presenter's alternate screen on the terminal standard error
// writes to): then they are held, and said in order once the text screen is
// back, tallies about one picture that follow one another summed in one.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "emulator/clock.h"
#include "emulator/host_link.h"
#include "emulator/vga_adapter.h"
#include "host/frame.h"
#include "host/presenter.h"
#include "host/screen_dump.h"

namespace host {

class Display final : public emulator::ScreenObserver,
                      public emulator::HostLink,
                      public emulator::ClockWatcher {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds frame_interval{33};

  // Watches `adapter` until destroyed. `dump` may be empty.
  Display(emulator::VgaAdapter& adapter, std::unique_ptr<Presenter> presenter,
          std::optional<ScreenDump> dump);
  ~Display() override;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Redraws when the last redraw is at least a frame interval old, or, when
  // `drawn`, when the mode changed since the last redraw.
  void tick(clock::time_point now = clock::now(), bool drawn = false);

  void refresh() override { tick(clock::now(), true); }
  void time_passed() override { tick(); }
  // A person sees the screen (the presenter is not the one that shows nothing).
  bool watched() const { return !finished_ && presenter_->watched(); }
  // A key pressed where the screen is shown.
  std::optional<int> poll_key() override { return presenter_->poll_key(); }
  void note(const platform::Note& note) override;

  // The program ends: a graphics screen still showing is dumped, and the
  // presenter returns to the text screen and is closed.
  void finish();

  void mode_changing(const emulator::VgaAdapter& adapter, emulator::VideoMode next) override;

 private:
  // The text screen is back: says the held notes.
  void say_held();
  // Hands the frame just rendered to the presenter, and keeps it as shown.
  void show_frame();

  emulator::VgaAdapter& adapter_;
  std::unique_ptr<Presenter> presenter_;
  std::optional<ScreenDump> dump_;
  Frame frame_;                      // reused for every redraw and dump
  Frame shown_;                      // the last frame the presenter was handed
  bool screen_shown_ = false;        // shown_ is of the screen in its present mode
  clock::time_point last_redraw_{};  // zero: the next tick redraws
  std::vector<platform::Note> held_;  // notes for when the text screen is back
  bool new_mode_ = false;            // the mode changed since the last refresh() redrew
  bool finished_ = false;
};

}  // namespace host
