// The exit step: the closing hint when the run met a damaged archive, then
// the end of the process with exit_code.
#pragma once

namespace unvok {

[[noreturn]] void exit_step();

// Shows the message with exit_code set first (so quiet mode shows it too)
// and ends the run: for failures that are shown always.
[[noreturn]] void fail_loudly(const char* message);

}  // namespace unvok
