// The emulated screen as a person sees it: hands the adapter's picture to a
// presenter at most about 30 times a second, and to the screen dump each time
// a graphics screen is left.
//
// Nothing here runs on its own: the console services call tick() while the
// program waits or tests for a key, so drawing never slows a capture.
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include "platform/frame.h"
#include "platform/presenter.h"
#include "platform/screen_dump.h"
#include "platform/vga_adapter.h"

namespace platform {

class Display final : public ScreenObserver {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds kFrameInterval{33};

  // Watches `adapter` until destroyed. `dump` may be empty.
  Display(VgaAdapter& adapter, std::unique_ptr<Presenter> presenter,
          std::optional<ScreenDump> dump);
  ~Display() override;
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  // Redraws when the last redraw is at least a frame interval old.
  void tick(clock::time_point now = clock::now());

  // A key pressed where the screen is shown.
  std::optional<int> poll_key() { return presenter_->poll_key(); }

  // The program ends: a graphics screen still showing is dumped, and the
  // presenter returns to the text screen and is closed.
  void finish();

  void mode_changing(const VgaAdapter& adapter, VideoMode next) override;

 private:
  VgaAdapter& adapter_;
  std::unique_ptr<Presenter> presenter_;
  std::optional<ScreenDump> dump_;
  Frame frame_;                          // reused for every redraw and dump
  clock::time_point last_redraw_{};      // zero: the next tick redraws
  bool finished_ = false;
};

// The machine's display, made on first use from TRISNAP_DISPLAY and
// TRISNAP_SCREENDUMP and finished when the program ends.
Display& machine_display();

}  // namespace platform
