// Output files: composing the output name under the target path, directory
// levels, creating the file (asking before replacing one), the stored date
// and time.
#pragma once

namespace unvok {

// For the current header's method (never 0): the method to extract, 30 or
// 31 for a directory begun or ended, 0 when the file is not to be extracted
// (the run ends there), or -1 on failure (message shown).
int prepare_output(int method);

// The full output name: target path, open directories and stored name.
const char* output_name();

void set_output_date();
void close_output();

}  // namespace unvok
