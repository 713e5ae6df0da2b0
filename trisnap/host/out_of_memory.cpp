#include "host/out_of_memory.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>

#include "host/host_terminal.h"
#include "status.h"

namespace host {
namespace {

// Called by operator new when it finds no memory. Nothing here allocates:
// the terminal is restored, the message written, and the process ends at
// once, since the destructors of a program that cannot allocate may fail too.
[[noreturn]] void out_of_memory() {
  terminal_restore();
  static constexpr char not_enough_memory[] = "Not enough memory\n";
  ssize_t ignored = write(STDOUT_FILENO, not_enough_memory, sizeof not_enough_memory - 1);
  (void)ignored;
  _exit(static_cast<std::uint8_t>(NOTENOUGHMEMORY));
}

}  // namespace

void end_cleanly_without_memory() { std::set_new_handler(out_of_memory); }

}  // namespace host
