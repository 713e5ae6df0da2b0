#include "messages.h"

#include <cstdlib>
#include <cstring>

#include "record.h"

namespace unvok {

void show(const char* text) {
  if (state.front.exit_code == 0 && state.front.quiet) return;
  if (!state.sys->write_console(text, std::strlen(text))) state.front.console_lost = 1;
}

void show_always(const char* text) {
  const std::uint8_t quiet = state.front.quiet;
  state.front.quiet = 0;
  show(text);
  state.front.quiet = quiet;
}

bool ask_yes_no() {
  if (state.front.quiet) return false;
  // Standard input holds the archive: no answer can be read.
  if (state.front.archive_on_input) {
    state.front.exit_code = 1;
    return false;
  }
  char answer[100];
  for (;;) {
    const long got = state.sys->read_answer(answer, sizeof answer);
    if (got <= 0) {
      state.front.exit_code = 1;
      return false;
    }
    unsigned char c = static_cast<unsigned char>(answer[0]);
    if (c <= 'a') c = static_cast<unsigned char>(c + 0x20);
    if (c == 'y') return true;
    if (c == 'n') return false;
    show("              Please respond Y or N  ? ");
  }
}

int damaged() {
  show("\r\nThere is a problem with the compressed file\r\n");
  mark_damaged_data();
  return -1;
}

void mark_damaged_data() {
  state.front.exit_code = 1;
  state.front.suggest_full_program = 1;
}

void exit_step() {
  FrontEndState& f = state.front;
  if (f.output_open) {
    // The entry's data did not come to its end: a replacement is removed.
    f.output_open = false;
    state.sys->abandon_output(f.output);
  }
  // Bytes a recovery passed by fail the run; the hint is then shown also
  // under quiet, as after every other failure.
  if (f.skipped) f.exit_code = 1;
  if (state.front.suggest_full_program) {
    show("\r\nYou should use the full VOK program to read this file\r\n");
  }
  // A script must see that messages were lost, though the run went on.
  state.sys->exit_process(state.front.console_lost ? 1 : state.front.exit_code);
  std::abort();  // exit_process never returns
}

void fail_loudly(const char* message) {
  state.front.exit_code = 1;
  show(message);
  exit_step();
}

}  // namespace unvok
