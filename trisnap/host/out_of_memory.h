// What happens when the host runs out of memory for the emulated PC or its
// presenters: instead of an uncaught exception, the terminal is given back,
// "Not enough memory" is printed and the process ends with status 245, the
// capture program's status for memory that cannot be had.
#pragma once

namespace host {

// From now on a failed allocation ends the process as described above.
void end_cleanly_without_memory();

}  // namespace host
