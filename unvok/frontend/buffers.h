// Start-up memory: the decoders' work area, the output buffer and one block
// holding the input buffer followed by the intermediate buffer, with the
// short-memory fall-back to 5500-byte input and output buffers.
#pragma once

namespace unvok {

// Reserves the three blocks; "Not enough memory" ends the run when they
// cannot be had.
void reserve_buffers();

}  // namespace unvok
