// What the console services tell the host while the program waits or looks
// for a key: a chance to show the screen, and keys pressed where it is shown;
// and the notes the program has for the person running it.
#pragma once

#include <optional>

#include "platform/interfaces/note.h"

namespace emulator {

class HostLink {
 public:
  virtual ~HostLink() = default;
  // The program is waiting, testing for a key or between two stretches of
  // masked interrupts on a host port: the screen may be redrawn, and what it
  // drew since the last mode change is done.
  virtual void refresh() = 0;
  // A key pressed where the screen is shown, if any.
  virtual std::optional<int> poll_key() = 0;
  // A note for the person running the program, said now or held back until
  // the text screen is back.
  virtual void note(const platform::Note& note) = 0;
};

}  // namespace emulator
