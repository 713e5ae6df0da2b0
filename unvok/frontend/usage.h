// The banner, the usage text and the inquiries notice; the help text and
// the version.
#pragma once

namespace unvok {

void show_banner();

// Shows the usage text (hidden under quiet), then sets exit_code, clears
// quiet, shows the inquiries notice and ends the run.
[[noreturn]] void show_usage_and_exit();

// Shows the usage text with the lines of --help and --version, or the
// program's name and version, also under quiet, and ends the run with
// exit_code 0.
[[noreturn]] void show_help_and_exit();
[[noreturn]] void show_version_and_exit();

}  // namespace unvok
