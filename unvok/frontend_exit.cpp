/*
 * Ends the process through state.sys with the exit_code collected so far; fail_loudly sets it to 1
 * first.
 */
#include "frontend_exit.h"

#include <cstdlib>

#include "show.h"
#include "state.h"

namespace unvok {

void exit_step() {
  // Under quiet this hint appears only when exit_code is nonzero.
  if (state.front.suggest_full_program) {
    show("\r\nYou should use the full VOK program to read this file\r\n");
  }
  state.sys->exit_process(state.front.exit_code);
  std::abort();  // exit_process never returns
}

void fail_loudly(const char* message) {
  state.front.exit_code = 1;
  show(message);
  exit_step();
}

}  // namespace unvok
