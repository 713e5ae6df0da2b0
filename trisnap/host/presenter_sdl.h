// The window presenter: a window showing the screen at 4:3, scaled up, whose
// key presses are keys. Built only when the window toolkit was found.
#pragma once

#include <memory>
#include <string>

#include "host/presenter.h"

namespace host {

// A window presenter, or null when no window can be opened, with in `note`
// why, naming the display asked for ("DISPLAY=:55 has no X server").
std::unique_ptr<Presenter> make_window_presenter(std::string* note);

}  // namespace host
