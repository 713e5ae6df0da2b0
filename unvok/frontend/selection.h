// Choosing entries by shell patterns (frontend/pattern.h): the patterns of
// -i name the entries to take, those of -e the entries to pass by; without
// -i every entry is taken. A pattern is matched on the entry's path below
// the target with '/' between levels (a directory's path without a closing
// '/'). A directory that matches decides for everything in it, as in tar:
// its files are taken (or passed by) whatever their own names; passing by
// wins over taking.
#pragma once

#include "record.h"

namespace unvok {

// Adds the pattern (NUL-terminated, in the pool) to a list; on a system whose
// separator is '\', a '\' in it stands for '/' and escapes nothing. A closing
// '/' is dropped, so that "SUB/" names the directory SUB. Too many patterns
// end the run.
void add_pattern(PatternList& list, char* text);

// The choice for the entry whose name is composed below the target (a
// directory's without its closing separator), inside the current level:
// chosen, excluded, or open (not taken itself; for a directory, each entry
// in it is matched on its own). Marks every -i pattern that matches it.
LevelChoice choose_entry();

// After the archive's end marker: names every -i pattern that matched no
// entry, each making the exit code 1.
void report_unmatched_patterns();

}  // namespace unvok
