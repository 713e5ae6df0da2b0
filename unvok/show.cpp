/*
 * Passes text to the service layer and reads yes/no answers, with the shared quiet flag and
 * exit_code deciding what is printed.
 */
#include "show.h"

#include <cstring>

#include "state.h"

namespace unvok {

void show(const char* text) {
  if (state.front.exit_code == 0 && state.front.quiet) return;
  state.sys->write_console(text, std::strlen(text));
}

bool ask_yes_no() {
  if (state.front.quiet) return false;
  char answer[100];
  for (;;) {
    const long got = state.sys->read_answer(answer, sizeof answer);
    if (got <= 0) {
      state.front.exit_code = 1;
      return false;
    }
    unsigned char c = static_cast<unsigned char>(answer[0]);
    // Folds capitals to lower case: 'Y', 0x59, becomes 0x79, 'y'.
    if (c <= 'a') c = static_cast<unsigned char>(c + 0x20);
    if (c == 'y') return true;
    if (c == 'n') return false;
    show("              Please respond Y or N  ? ");
  }
}

void show_report(const char* message) { show(message); }

void show_error_report(int fail, const char* message) {
  // Shown before exit_code is set, so under quiet a first failure stays silent and later messages
  // appear.
  show(message);
  if (fail) {
    state.front.exit_code = 1;
    state.front.suggest_full_program = 1;
  }
}

}  // namespace unvok
