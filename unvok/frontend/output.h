// Output files: composing the output name under the target path, directory
// levels, creating the file (asking before replacing one), the stored date
// and time.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

// What prepare_output gives for a file that is passed by (not taken by the
// patterns, or an existing file kept by -n): its data is skipped and the run
// goes on. No method byte has this value.
inline constexpr int entry_passed_by = 256;

// Whether the 13-byte stored name field holds a plain name: NUL-terminated
// inside its field, not empty, not "." or "..", no separator or drive mark
// of any system, no control byte.
bool is_plain_name(const std::uint8_t* name);

// For the current header's method (never 0): the method to extract, 30 or
// 31 for a directory begun or ended, entry_passed_by, 0 when the file is not
// to be extracted (the run ends there), or -1 on failure (message shown).
// Leaving a directory gives it its stored date and time when it was made.
int prepare_output(int method);

// Gives the directories of the levels still open their stored dates and
// times, from the innermost out: at the end of the run, after their last
// file.
void date_open_levels();

// The full output name: target path, open directories and stored name.
const char* output_name();

// The name below the target: open directories and the stored name.
const char* entry_name();

// entry_name with '/' between levels on every system, into out, which holds
// capacity bytes (more than the longest name below the target); returns its
// length.
std::size_t entry_path(char* out, std::size_t capacity);

void set_output_date();

// Closes the output file after its entry's data: a replacement takes the old
// file's place. False when it could not (message shown, exit_code set): the
// replacement is gone and the old file stays.
bool close_output();

// Closes the output file when its entry's data did not come to its end (the
// archive ended, or the run ends part way): a replacement is removed and the
// old file stays. Does nothing when no output file is open.
void abandon_output();

}  // namespace unvok
