/*
 * Passes key, delay, note and memory calls to the console of whichever machine is bound at the
 * time of the call, holding no state here; clearing the screen and ending the program go through
 * the C library instead.
 */
#include "platform/console.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/machine_binding.h"

namespace console {

void clear_screen() {
  if (isatty(STDOUT_FILENO) != 1) return;
  // Homes the cursor first, since erasing with 2J leaves it where it was.
  std::fputs("\x1b[H\x1b[2J", stdout);
  std::fflush(stdout);
}

bool key_waiting() { return platform::bound().machine().console().key_waiting(); }

// Whatever the program printed is out before it waits, also on a pipe.
int read_key() {
  std::fflush(stdout);
  return platform::bound().machine().console().read_key();
}

int read_char() {
  std::fflush(stdout);
  return platform::bound().machine().console().read_char();
}

void delay_ms(std::uint32_t ms) {
  std::fflush(stdout);
  platform::bound().machine().console().delay_ms(ms);
}

void note(const platform::Note& note) { platform::bound().machine().console().note(note); }

void* alloc_zeroed(std::uint32_t count, std::uint32_t size) {
  return platform::bound().machine().console().alloc_zeroed(count, size);
}

void release(void* block) { platform::bound().machine().console().release(block); }

std::uint32_t free_memory() { return platform::bound().machine().console().free_memory(); }

void exit_program(int status) {
  std::fflush(stdout);
  // Runs exit handlers and static destructors, but callers' local objects are not destroyed.
  std::exit(status);
}

}  // namespace console
