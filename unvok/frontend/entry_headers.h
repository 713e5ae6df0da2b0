// The entry headers of the archive, read through the input buffer, and
// passing over the entries that are not extracted (showing the description
// of an information entry, or its note in a listing or a test).
#pragma once

namespace unvok {

// The method of the next extractable header (copied into the current header,
// in_pos just after it), 0 at the end of the archive, or -1 on failure
// (damaged header, message shown; or the archive ended where a header should
// begin, no message).
int read_entry_header();

// Passes over the data of the entry whose header was just read.
void skip_entry_data();

}  // namespace unvok
