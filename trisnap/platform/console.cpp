#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#include <unistd.h>

#include "platform/video_machine.h"

using platform::machine_console;

namespace console {

void clear_screen() {
  if (isatty(STDOUT_FILENO) != 1) return;
  std::fputs("\x1b[H\x1b[2J", stdout);
  std::fflush(stdout);
}

bool key_waiting() { return machine_console().key_waiting(); }

int read_key() { return machine_console().read_key(); }

int read_char() { return machine_console().read_char(); }

void delay_ms(std::uint32_t ms) { machine_console().delay_ms(ms); }

void* alloc_zeroed(std::uint32_t count, std::uint32_t size) {
  return machine_console().alloc_zeroed(count, size);
}

void release(void* block) { machine_console().release(block); }

std::uint32_t free_memory() { return machine_console().free_memory(); }

void exit_program(int status) {
  std::fflush(stdout);
  std::exit(status);
}

}  // namespace console
