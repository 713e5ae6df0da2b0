// The console, timing and memory services of the capture program's runtime,
// as the bound machine (machine_binding.h) offers them.
//
// Keys come from the input the host connected to the machine: standard
// input, one byte a key, read raw and without echo on a terminal; and, when
// the screen is shown in a window, key presses there. The end of the input
// counts as a key that is always waiting, so a run with no input never hangs;
// a machine with no input connected has reached that end already.
#pragma once

#include <cstdint>

#include "platform/interfaces/note.h"

namespace console {

// Clears the text screen (only when standard output is a terminal).
void clear_screen();

// The waits below (read_key, read_char, delay_ms) first flush standard
// output, so that what was printed is seen while the program waits.

// True when a key is waiting; neither waits nor takes the key.
bool key_waiting();

// Waits for a key and takes it, without echo. Returns the key's byte; the
// end of input reads as '\r'.
int read_key();

// Reads one character from standard input, waiting for it. On a terminal
// the user types a whole line, echoed, ended with Enter, and the line is
// handed out one character a call, its newline included. -1 at the end of
// input.
int read_char();

// Waits `ms` milliseconds of machine time.
void delay_ms(std::uint32_t ms);

// A note for the person running the program (interfaces/note.h): said on
// standard error at once, or, while a graphics screen covers the terminal
// that standard error writes to, once the text screen is back.
void note(const platform::Note& note);

// A zero-filled block of count x size bytes (the product may exceed 64 KiB),
// or null when the product does not fit in 32 bits or the memory for large
// blocks is short. The machine's configuration sets how much that memory
// holds (default 16 MiB).
void* alloc_zeroed(std::uint32_t count, std::uint32_t size);

// Returns a block from alloc_zeroed; null is ignored.
void release(void* block);

// Bytes still available for large blocks.
std::uint32_t free_memory();

// Ends the program with `status`; the system sees its low 8 bits. Output is
// flushed and the process ends normally, so the host side finishes too (the
// screen the program leaves is dumped when asked for, the terminal is
// restored).
[[noreturn]] void exit_program(int status);

}  // namespace console
