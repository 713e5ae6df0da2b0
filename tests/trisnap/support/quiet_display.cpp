// Tests never open a window or take over the terminal: the machine's display
// presents nothing, whatever the environment of the test run says.
#include <cstdlib>

namespace {

const bool quiet_display = [] {
  setenv("TRISNAP_DISPLAY", "none", 1);
  return true;
}();

}  // namespace
