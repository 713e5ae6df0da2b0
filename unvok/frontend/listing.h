// The listing (-l) of an archive: one line per file and directory entry with
// its sizes, saving, method, stored date and time and CRC, the notes of the
// information entries, and a total line at the end marker; and the line of a
// test (-t) on a file whose size is not its header's. All lines go through
// show, so quiet mode hides them. With -j the same entries are written as
// JSON (frontend/json_listing.h) instead.
#pragma once

#include <cstdint>

namespace unvok {

// A short word for each listed method ("stored", "window", "folder" ...).
const char* method_word(int method);

void list_heading();

// The line of the entry whose header was just read and whose name is
// composed (a directory entry, method 30, is shown as its path).
void list_entry(int method);

// The description of an information entry (method 20 for the archive, 21 for
// the file that follows), as stored.
void list_note(int method, const char* text);

void list_total();

// The verdict of a test on a file whose CRC holds but whose decoded size is
// not its header's: what was found and what the header says.
void list_size_failure(std::uint64_t decoded, std::uint32_t header_size);

}  // namespace unvok
