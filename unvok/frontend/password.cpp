/*
 * Stores the password in state.front.password, cut to fit and NUL-terminated. A bare -g takes it
 * from the first source present, in the order descriptor, variable, terminal; a bad descriptor
 * ends the run instead of falling through to the next.
 */
#include "frontend/password.h"

#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

constexpr std::size_t password_limit = sizeof FrontEndState::password - 1;

const char password_failure_text[] = "\r\nUnable to read the password\r\n";

// The descriptor number of the variable's value; false when it is none.
bool descriptor_number(const char* text, int& number) {
  number = 0;
  if (*text == 0) return false;
  for (; *text != 0; ++text) {
    // Testing number before it grows keeps the int from overflowing: the largest result is
    // 1000009.
    if (*text < '0' || *text > '9' || number > 100000) return false;
    number = number * 10 + (*text - '0');
  }
  return true;
}

}  // namespace

void set_password(const char* text, std::size_t length) {
  char* password = state.front.password;
  std::size_t n = 0;
  for (; n < length && text[n] != 0 && n < password_limit; ++n) {
    const char c = text[n];
    password[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  password[n] = 0;
}

void take_asked_password() {
  Services& sys = *state.sys;
  char line[512];
  long length = 0;
  char number[24];
  if (sys.environment("UNVOK_PASSWORD_FD", number, sizeof number)) {
    int descriptor = 0;
    if (!descriptor_number(number, descriptor)) fail_loudly(password_failure_text);
    length = sys.read_descriptor_line(descriptor, line, sizeof line);
  } else if (sys.environment("UNVOK_PASSWORD", line, sizeof line)) {
    length = 0;
    while (line[length] != 0) ++length;
  } else {
    length = sys.ask_on_terminal("Password: ", line, sizeof line);
    // Only the terminal's -1 becomes an empty password; any other negative length, or -1 from the
    // descriptor, fails below.
    if (length == -1) length = 0;
  }
  if (length < 0) fail_loudly(password_failure_text);
  set_password(line, static_cast<std::size_t>(length));
}

}  // namespace unvok
