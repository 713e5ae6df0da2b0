// Presenters show the emulated screen to a person. They receive finished
// frames and never read the adapter themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/frame.h"

namespace host {

class Presenter {
 public:
  virtual ~Presenter() = default;
  // Shows a graphics frame.
  virtual void show(const Frame& frame) = 0;
  // The text screen is back: the program's own text is what the user sees.
  virtual void show_text() = 0;
  // A key pressed where the presenter shows the screen, if any.
  virtual std::optional<int> poll_key() { return std::nullopt; }
  // A person sees what this presenter shows.
  virtual bool watched() const { return true; }
  // What is written to `fd` is hidden now by what this presenter shows.
  virtual bool hides(int /*fd*/) const { return false; }
  // How many times it put a frame on the screen: a frame that stays the same
  // is put there again only when the screen lost it.
  virtual std::uint64_t frames_put() const { return 0; }
};

enum class PresenterKind { none, term, sdl };

// The presenter TRISNAP_DISPLAY asks for ("sdl", "term", "none"; unset or
// "auto" chooses: the window when it was built in and a display is there,
// else the terminal when standard output is one, else none). A request that
// cannot be met falls back the same way and says so in `note`, the text of
// a note (platform/interfaces/note.h) naming what was asked and what is shown instead.
PresenterKind choose_presenter(const char* setting, bool sdl_built, bool display_present,
                               bool stdout_terminal, std::string* note);

// A presenter of the kind asked for; a window that cannot be opened falls
// back to the terminal or none (and says so in `note`).
std::unique_ptr<Presenter> make_presenter(PresenterKind kind, bool stdout_terminal,
                                          std::string* note);

// Shows nothing.
class NullPresenter final : public Presenter {
 public:
  void show(const Frame&) override {}
  void show_text() override {}
  bool watched() const override { return false; }
};

}  // namespace host
