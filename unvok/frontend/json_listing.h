// The listing for programs (-j): one JSON object a line on standard output,
// each line ended by LF, nothing else there. Every object has the same keys:
//
//   {"path": "SUB/INNER.TXT", "kind": "file", "size": 3000, "stored_size": 1290,
//    "method": 10, "method_name": "window", "modified": "2010-01-01T12:30:00",
//    "crc": "5A3C", "notes": ["a file note"]}
//
// kind is "file", "folder" (size, stored_size and crc null), "archive note"
// (an archive's description; path and modified null) or "file note" (a file
// note with no file after it). path has '/' between levels on every system;
// modified is the stored local date and time, null when it names no valid
// moment; crc the stored CRC-16 in four hex digits. A file's notes are the
// descriptions of the information entries before it. Strings are UTF-8 with
// '"', '\' and control characters escaped.
#pragma once

namespace unvok {

// The object of the file or directory entry whose header was just read.
void json_entry(int method);

// The description of an information entry: an archive note is written at
// once, a file note kept for the next file.
void json_note(int method, const char* text);

// At the end marker: the file notes that no file followed.
void json_end();

}  // namespace unvok
