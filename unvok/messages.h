// Console messages, the overwrite answer and the end of the run.
//
// Every message of the extractor goes through show: a NUL-terminated text that
// carries its own CR LF framing, written in full, and silent under quiet while
// exit_code is still 0. A text shown from more than one place is named here.
// A message that cannot be written makes the exit code 1; the run goes on.
#pragma once

namespace unvok {

inline constexpr char not_enough_memory_text[] = "\r\nNot enough memory\r\n";
inline constexpr char read_failure_text[] = "\r\nUnable to read compressed file\r\n";

void show(const char* text);

// Shows the text also under quiet, without making later messages visible.
void show_always(const char* text);

// Asks nothing itself: reads answer lines until one begins with Y or N (either
// case), repeating the "Please respond" line otherwise. A failed read or the
// end of input answers no and sets exit_code; so does an archive read from
// standard input, where no answer can come from.
bool ask_yes_no();

// A damaged archive: shows "There is a problem with the compressed file"
// (hidden under quiet), then marks the run failed with the closing hint.
// Returns -1, the failure result of the entry readers.
int damaged();

// Marks the run failed with the closing hint, for data that cannot be
// decoded; the message has been shown.
void mark_damaged_data();

// The exit step: an output file still open is abandoned (a replacement is
// removed), the closing hint when the run met a damaged archive, then the end
// of the process with exit_code (1 when a message was lost or a recovery
// passed damaged bytes by).
[[noreturn]] void exit_step();

// Shows the message with exit_code set first (so quiet mode shows it too)
// and ends the run: for failures that are shown always.
[[noreturn]] void fail_loudly(const char* message);

}  // namespace unvok
