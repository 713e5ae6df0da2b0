/*
 * Settles in two steps how the screen is shown. choose_presenter() derives a kind from the setting
 * and from what the host offers, without opening anything; make_presenter() then creates the
 * object and may still step down when the window fails to open. Both explain a fallback through
 * note, which must not be null where one can happen.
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

// What is done instead of what was asked, ending a note.
const char* instead(PresenterKind kind) {
  return kind == PresenterKind::term ? "; showing the picture in the terminal"
                                     : "; showing no picture";
}

}  // namespace

// An unset, empty or "auto" setting leaves the note untouched, because nothing specific was asked
// for.
PresenterKind choose_presenter(const char* setting, bool sdl_built, bool display_present,
                               bool stdout_terminal, std::string* note) {
  if (setting == nullptr || *setting == '\0' || std::strcmp(setting, "auto") == 0)
    return automatic(sdl_built, display_present, stdout_terminal);
  if (std::strcmp(setting, "none") == 0) return PresenterKind::none;
  if (std::strcmp(setting, "term") == 0) return PresenterKind::term;
  if (std::strcmp(setting, "sdl") == 0) {
    if (sdl_built && display_present) return PresenterKind::sdl;
    const PresenterKind kind = stdout_terminal ? PresenterKind::term : PresenterKind::none;
    *note = std::string(sdl_built ? "TRISNAP_DISPLAY=sdl asks for a window, but neither DISPLAY "
                                    "nor WAYLAND_DISPLAY names a display"
                                  : "TRISNAP_DISPLAY=sdl asks for a window, but this build has "
                                    "no window support") +
            instead(kind);
    return kind;
  }
  // Passing false twice rules out the window, so a misspelt setting gives the terminal or nothing
  // even where a display is present.
  const PresenterKind kind = automatic(false, false, stdout_terminal);
  *note = std::string("TRISNAP_DISPLAY=") + setting + " is not one of sdl, term, none, auto" +
          instead(kind);
  return kind;
}

std::unique_ptr<Presenter> make_presenter(PresenterKind kind, bool stdout_terminal,
                                          std::string* note) {
#ifdef TRISNAP_HAVE_SDL
  if (kind == PresenterKind::sdl) {
    if (auto window = make_window_presenter(note)) return window;
    // The note already holds the reason from make_window_presenter(); the ending naming the
    // substitute is appended to it.
    kind = stdout_terminal ? PresenterKind::term : PresenterKind::none;
    *note += instead(kind);
  }
#else
  (void)note;
  (void)stdout_terminal;
#endif
  if (kind == PresenterKind::term) return std::make_unique<TermPresenter>();
  // Every kind other than term that gets this far shows nothing.
  return std::make_unique<NullPresenter>();
}

}  // namespace host
