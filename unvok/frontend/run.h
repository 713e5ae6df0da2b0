// The extractor's entry: the whole run over the given operating-system
// services, from the memory reservation to the exit step.
#pragma once

#include "services/services.h"

namespace unvok {

// Runs the extractor on the program-wide record as it stands at program
// start (a caller that runs it again resets it first with reset_state());
// the run always ends through sys.exit_process.
[[noreturn]] void unvok_main(Services& sys);

}  // namespace unvok
