// The archive's input buffer and the output file's writes: the one place
// where the front end and the pipeline meet the files they stream.
//
// The archive's file position always stands just after the last byte held in
// in_buf, so a byte at buffer offset x lies in_count - x bytes before it.
#pragma once

#include <cstdint>

#include "handoff/handoff.h"

namespace unvok {

// Loads in_buf behind the carry_count kept bytes: true when bytes came,
// false at the end of the archive (the buffer is then empty). A read error
// ends the program.
bool refill_input();

// This entry's bytes of this load: in_buf[in_pos .. in_pos + n) with
// n = min(in_count - in_pos, compressed_left); empty at in_count when in_pos
// has passed it.
Chunk entry_bytes_in_load();

// Keeps in_buf[from .. in_count) over the next refill: moves them to the
// start of in_buf and counts them in carry_count (none when from is
// in_count).
void keep_unread(std::uint16_t from);

// The output stage: writes the output buffer to the output file and empties
// it; a failed or short write ends the program.
void write_output();

}  // namespace unvok
