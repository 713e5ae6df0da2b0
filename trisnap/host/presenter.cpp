/*
 * Settles on a presenter in two steps: choose_presenter turns the setting and the facts about the
 * host into a kind, and make_presenter builds that kind. Both fall back from a window to the
 * terminal and then to none, so the built presenter is never null.
 */
#include "host/presenter.h"

#include <cstring>

#include "host/presenter_term.h"
#ifdef TRISNAP_HAVE_SDL
#include "host/presenter_sdl.h"
#endif

namespace host {
namespace {

PresenterKind automatic(bool sdl_built, bool display_present, bool stdout_terminal) {
  if (sdl_built && display_present) return PresenterKind::sdl;
  if (stdout_terminal) return PresenterKind::term;
  return PresenterKind::none;
}

}  // namespace

// note must point to a string, since a setting that cannot be met writes through it; otherwise it
// is left as it was.
PresenterKind choose_presenter(const char* setting, bool sdl_built, bool display_present,
                               bool stdout_terminal, std::string* note) {
  if (setting == nullptr || *setting == '\0' || std::strcmp(setting, "auto") == 0)
    return automatic(sdl_built, display_present, stdout_terminal);
  if (std::strcmp(setting, "none") == 0) return PresenterKind::none;
  if (std::strcmp(setting, "term") == 0) return PresenterKind::term;
  if (std::strcmp(setting, "sdl") == 0) {
    if (sdl_built && display_present) return PresenterKind::sdl;
    *note = sdl_built ? "TRISNAP_DISPLAY=sdl: no display to open a window on"
                      : "TRISNAP_DISPLAY=sdl: this build has no window support";
    return stdout_terminal ? PresenterKind::term : PresenterKind::none;
  }
  *note = std::string("TRISNAP_DISPLAY=") + setting + ": not one of sdl, term, none, auto";
  // Passing false for the window keeps a misspelt setting from opening one, even where a display
  // exists.
  return automatic(false, false, stdout_terminal);
}

std::unique_ptr<Presenter> make_presenter(PresenterKind kind, bool stdout_terminal,
                                          std::string* note) {
#ifdef TRISNAP_HAVE_SDL
  if (kind == PresenterKind::sdl) {
    if (auto window = make_window_presenter(note)) return window;
    // A window that could not be made changes the kind, and the code below builds the replacement.
    kind = stdout_terminal ? PresenterKind::term : PresenterKind::none;
  }
#else
  (void)note;
  (void)stdout_terminal;
#endif
  if (kind == PresenterKind::term) return std::make_unique<TermPresenter>();
  return std::make_unique<NullPresenter>();
}

}  // namespace host
