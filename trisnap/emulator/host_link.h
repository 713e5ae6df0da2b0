// What the console services tell the host while the program waits or looks
// for a key: a chance to show the screen, and keys pressed where it is shown.
#pragma once

#include <optional>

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
};

}  // namespace emulator
