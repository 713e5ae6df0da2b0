// The banner, the usage text and the inquiries notice.
#pragma once

namespace unvok {

void show_banner();

// Shows the usage text (hidden under quiet), then sets exit_code, clears
// quiet, shows the inquiries notice and ends the run.
[[noreturn]] void show_usage_and_exit();

}  // namespace unvok
