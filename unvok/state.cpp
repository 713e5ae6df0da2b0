/*
 * Defines the shared record and its reset.
 */
#include "state.h"

namespace unvok {

ProgramState state;

// Also nulls sys and the buffer pointers without freeing the buffers.
void reset_state() { state = ProgramState{}; }

}  // namespace unvok
