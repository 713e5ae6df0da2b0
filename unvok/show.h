// Console messages and the overwrite answer.
//
// Every message of the extractor goes through show: a NUL-terminated text that
// carries its own CR LF framing, written in full, and silent under quiet while
// exit_code is still 0. The decoders report damaged data through show_report
// and show_error_report.
#pragma once

namespace unvok {

void show(const char* text);

// Asks nothing itself: reads answer lines until one begins with Y or N (either
// case), repeating the "Please respond" line otherwise. A failed read or the
// end of input answers no and sets exit_code.
bool ask_yes_no();

void show_report(const char* message);

// Shows the message; a nonzero fail then marks the run failed (exit_code and
// the closing hint).
void show_error_report(int fail, const char* message);

}  // namespace unvok
