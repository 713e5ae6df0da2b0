// The extractor's entry: the whole run over the given operating-system
// services, from the memory reservation to the exit step.
#pragma once

#include "services/services.h"

namespace unvok {

// Starts from a fresh program-wide record and runs the extractor; the run
// always ends through sys.exit_process.
[[noreturn]] void unvok_main(Services& sys);

}  // namespace unvok
