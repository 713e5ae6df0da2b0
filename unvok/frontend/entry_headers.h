// The entry headers of the archive, read through the input buffer, and
// passing over the entries that are not extracted (showing the description
// of an information entry, or its note in a listing or a test).
#pragma once

#include <cstdint>

namespace unvok {

// The method of the next extractable header (copied into the current header,
// in_pos just after it), 0 at the end of the archive, or -1 on failure
// (damaged header, message shown; or the archive ended where a header should
// begin, no message).
int read_entry_header();

// Passes over the data of the entry whose header was just read.
void skip_entry_data();

// The bytes from a header's marker on that decide whether it is plausible:
// the 29-byte header and one byte more (the end marker at least follows).
inline constexpr unsigned plausible_span = 30;

// Whether the header whose marker stands at in_buf[at], with held bytes of
// the archive held from there (all that is left when at_end), could be an
// entry's: its marker; a method of the format's table that is not damaged
// (a directory end only inside a directory, the end marker only as the
// archive's last two bytes, or in a header's own place where the archive's
// size is not known); the whole header held; a plain
// name for a file or a directory; a compressed size that fits in what is
// left of the archive after the header (when that is known).
bool plausible_header(std::uint16_t at, std::uint32_t held, bool at_end, bool searching);

}  // namespace unvok
