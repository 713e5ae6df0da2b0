// The command line: words into the string pool and the four word slots,
// switch words, the default extension and the normalised target path.
#pragma once

namespace unvok {

// Takes the archive name, the target path and at most one extra word (which
// is reported and ignored), applying switch words wherever they stand. A bad
// switch letter ends the run with the usage text.
void parse_command_line();

// Copies the program's own path into the own-path slot.
void take_own_path();

// Whether the archive name is "-": the archive is read from standard input.
bool archive_is_standard_input();

// Appends ".vok" to an archive name from the command line that has no
// extension in its last part (not to "-").
void add_default_extension();

// Gives the target path its closing separator (unless it is empty or ends in a
// separator or drive mark) and makes the root directory level.
void prepare_target_path();

}  // namespace unvok
