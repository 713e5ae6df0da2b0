// The host terminal the program runs in: raw keyboard input without echo and
// the alternate screen used to show graphics. Whatever is changed is put back
// when the program ends, also when it is ended by a signal (interrupt,
// termination, hang-up, quit), and while it is stopped (Ctrl-Z): when it goes
// on in the foreground raw input and the alternate screen are taken again
// and the picture is to be drawn anew.
#pragma once

namespace host {

// Standard input, when it is a terminal, delivers each key at once and
// without echo. Signals from the keyboard (interrupt) keep working.
void terminal_raw_input();

// While raw input is on: true gives the terminal's own line input back
// (edited and echoed, delivered when Enter is pressed), false returns to raw.
void terminal_line_input(bool on);

// The terminal on `fd` switches to its alternate screen with the cursor
// hidden, or back to the normal screen with the cursor shown. Both flush the
// standard output stream first, so text and screens keep their order.
void terminal_alternate_screen(bool on, int fd = 1);

// Undoes everything above; safe to call more than once.
void terminal_restore();

// True once after the alternate screen was taken back from a stop: what it
// showed is gone, so the whole picture must be drawn again.
bool terminal_take_redraw();

}  // namespace host
