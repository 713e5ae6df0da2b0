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

// For a decoder that takes the rest of its entry straight from the archive
// into its own buffer, once it has used this entry's bytes of this load: the
// load is given up (in_buf empty, the bytes counted off compressed_left), so
// the file position stands at the first byte of the rest.
void give_up_load();

// Reads up to size bytes of what is left of the entry into buffer (after
// give_up_load) and counts them off compressed_left: the number read, 0 when
// nothing is left or the archive has ended (then in_eof is set and
// compressed_left stays above 0). A read error ends the program.
std::uint16_t read_entry_data(std::uint8_t* buffer, std::uint16_t size);

// Keeps in_buf[from .. in_count) over the next refill: moves them to the
// start of in_buf and counts them in carry_count (none when from is
// in_count).
void keep_unread(std::uint16_t from);

// Keeps in_buf[from .. in_count) at the start of in_buf and loads what
// follows in the archive behind it (in_pos 0, nothing un-garbled). False
// when the buffer holds nothing then: nothing was kept and the archive has
// ended. When only the kept bytes are left, they stay, and the next refill
// finds the end again.
bool reload_from(std::uint16_t from);

// The archive offset of the byte at in_buf[at].
std::uint64_t archive_offset_of(std::uint16_t at);

// The output stage: writes the output buffer to the output file and empties
// it; a failed or short write ends the program.
void write_output();

}  // namespace unvok
