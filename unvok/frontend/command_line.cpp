#include "frontend/command_line.h"

#include <cstring>

#include "frontend/code_page.h"
#include "frontend/password.h"
#include "frontend/selection.h"
#include "frontend/usage.h"
#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

constexpr int extension_room = 6;  // behind the archive name: ".vok" and its NUL

[[noreturn]] void pool_exhausted() { fail_loudly(not_enough_memory_text); }

// Reserves size bytes of the pool; the run ends when they do not fit.
char* pool_take(std::size_t size) {
  FrontEndState& f = state.front;
  if (size > static_cast<std::size_t>(word_pool_size - f.pool_used)) pool_exhausted();
  char* at = f.pool + f.pool_used;
  f.pool_used = static_cast<std::uint16_t>(f.pool_used + size);
  return at;
}

// The next raw word of the command line and its length, or false when none is
// left. Per-argument lines take each argument whole; a split argument string
// yields words separated by spaces and ends at a NUL or carriage return. The
// line end is looked for before the spaces are skipped, so spaces that still
// stand before it (after the one that ended the previous word) make an empty
// word.
bool next_raw_word(const char*& word, std::size_t& length) {
  FrontEndState& f = state.front;
  Services& sys = *state.sys;
  if (sys.conventions().word_per_argument) {
    if (f.next_argument >= sys.argument_count()) return false;
    word = sys.argument(f.next_argument++);
    length = std::strlen(word);
    return true;
  }
  const char* at = f.cursor;
  if (at == nullptr || *at == 0 || *at == '\r') return false;
  while (*at == ' ') ++at;
  word = at;
  while (*at != 0 && *at != ' ' && *at != '\r') ++at;
  length = static_cast<std::size_t>(at - word);
  f.cursor = (*at == ' ') ? at + 1 : at;
  return true;
}

// Ends the run, before anything is extracted, with the message and the
// switch's value (at most 40 bytes of it) behind it.
[[noreturn]] void refuse_value(const char* message, const char* value, std::size_t length) {
  char text[96];
  std::size_t n = 0;
  for (const char* at = message; *at != 0; ++at) text[n++] = *at;
  for (std::size_t k = 0; k < length && k < 40 && value[k] != 0; ++k) text[n++] = value[k];
  text[n++] = '\r';
  text[n++] = '\n';
  text[n] = 0;
  fail_loudly(text);
}

// The value of -c: a known code page's number, which the system can convert.
void take_code_page(const char* value, std::size_t length) {
  unsigned number = 0;
  std::size_t digits = 0;
  for (; digits < length && value[digits] >= '0' && value[digits] <= '9' && number < 10000;
       ++digits) {
    number = number * 10 + static_cast<unsigned>(value[digits] - '0');
  }
  const bool whole = digits > 0 && (digits == length || value[digits] == 0);
  if (!whole || !known_code_page(number)) {
    refuse_value("\r\nUnknown code page: ", value, length);
  }
  if (!choose_code_page(static_cast<std::uint16_t>(number))) {
    refuse_value("\r\nThis system cannot convert code page ", value, length);
  }
}

bool is_switch(char c) {
  const char* chars = state.sys->conventions().switch_chars;
  return c != 0 && std::strchr(chars, c) != nullptr;
}

// Takes the rest of a switch word into the pool as a pattern of the list, in
// UTF-8 as the names it is matched on; one that does not convert stays as
// it is.
void take_pattern(PatternList& list, const char* text, std::size_t length) {
  std::size_t n = 0;
  while (n < length && text[n] != 0) ++n;
  // A character of the system's code page takes at most 3 bytes in UTF-8.
  const std::size_t room = 3 * n + 1;
  char* copy = pool_take(room);
  if (state.sys->command_text_to_utf8(text, n, copy, room) < 0) {
    std::memcpy(copy, text, n);
    copy[n] = 0;
  }
  add_pattern(list, copy);
}

// Applies the letters of a switch word (after its switch character).
void apply_switches(const char* letters, std::size_t length) {
  FrontEndState& f = state.front;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(letters[i]);
    if (c == 0) return;
    if (c < 'a') c = static_cast<unsigned char>(c + 0x20);
    if (c == 'q') {
      f.quiet = 1;
    } else if (c == 'o') {
      f.overwrite = 1;
    } else if (c == 'l') {
      f.listing = 1;
    } else if (c == 't') {
      f.testing = 1;
    } else if (c == 'r') {
      f.recovering = 1;
    } else if (c == 'c') {
      // The rest of the word is the code page's number.
      take_code_page(letters + i + 1, length - i - 1);
      return;
    } else if (c == 'n') {
      f.never_overwrite = 1;
    } else if (c == 'p' || c == 'j') {
      // Standard output carries the data or the listing alone.
      if (c == 'p') f.to_standard_output = 1;
      if (c == 'j') f.json = f.listing = 1;
      state.sys->messages_to_standard_error();
    } else if (c == 'i' || c == 'e') {
      take_pattern(c == 'i' ? f.take : f.pass_by, letters + i + 1, length - i - 1);
      return;
    } else if (c == 'g') {
      // The rest of the word is the password; a bare -g asks for it.
      set_password(letters + i + 1, length - i - 1);
      f.password_asked = i + 1 == length || letters[i + 1] == 0;
      return;
    } else {
      show_usage_and_exit();
    }
  }
}

// Takes the next non-switch word into the pool with room bytes reserved
// behind its NUL; switch words on the way are applied, except a lone "-"
// when dash_is_word is set (the archive from standard input). nullptr when no
// word is left.
char* next_word(std::size_t room, bool dash_is_word = false) {
  const char* word = nullptr;
  std::size_t length = 0;
  while (next_raw_word(word, length)) {
    const bool dash = dash_is_word && length == 1 && word[0] == '-';
    if (length > 0 && is_switch(word[0]) && !dash) {
      apply_switches(word + 1, length - 1);
      continue;
    }
    char* copy = pool_take(length + 1 + room);
    std::memcpy(copy, word, length);
    copy[length] = 0;
    return copy;
  }
  return nullptr;
}

bool is_word(const char* word, std::size_t length, const char* text) {
  return length == std::strlen(text) && std::memcmp(word, text, length) == 0;
}

// --help or --version (and /? where '/' begins a switch word) as the only
// word of the command line shows the help text or the version and ends the
// run with exit code 0. Anywhere else such a word is a switch word like
// any other. The words are looked at again from the start afterwards.
void answer_information_request() {
  FrontEndState& f = state.front;
  const int first_argument = f.next_argument;
  const char* const first_cursor = f.cursor;
  const char* word = nullptr;
  std::size_t length = 0;
  if (!next_raw_word(word, length)) return;
  const char* next = nullptr;
  std::size_t next_length = 0;
  const bool alone = !next_raw_word(next, next_length);
  f.next_argument = first_argument;
  f.cursor = first_cursor;
  if (!alone) return;
  if (is_word(word, length, "--help") || (is_switch('/') && is_word(word, length, "/?"))) {
    show_help_and_exit();
  }
  if (is_word(word, length, "--version")) show_version_and_exit();
}

}  // namespace

void parse_command_line() {
  FrontEndState& f = state.front;
  Services& sys = *state.sys;
  // pool[0] is the shared empty string every slot starts at.
  f.pool[0] = 0;
  f.pool_used = 1;
  f.own_path = f.archive_name = f.target_path = f.extra_word = f.pool;
  f.next_argument = 1;
  f.cursor =
      sys.conventions().word_per_argument || sys.argument_count() < 2 ? nullptr : sys.argument(1);
  answer_information_request();

  if (!f.self_extract) {
    char* name = next_word(extension_room, true);
    if (name == nullptr) return;
    f.archive_name = name;
  }
  char* path = next_word(composed_room);
  if (path == nullptr) return;
  f.target_path = path;
  f.target_end = static_cast<std::uint16_t>(f.pool_used);
  char* extra = next_word(0);
  if (extra == nullptr) return;
  f.extra_word = extra;
  show("\r\nFormat error - extra characters on command line - ignored\r\n");
}

void take_own_path() {
  const char* own = state.sys->own_path();
  if (own == nullptr) return;
  const std::size_t length = std::strlen(own);
  char* copy = pool_take(length + 1);
  std::memcpy(copy, own, length + 1);
  state.front.own_path = copy;
}

bool archive_is_standard_input() { return std::strcmp(state.front.archive_name, "-") == 0; }

void add_default_extension() {
  const char separator = state.sys->conventions().separator;
  char* at = state.front.archive_name;
  if (archive_is_standard_input()) return;
  int dots = 0;
  for (; *at != 0; ++at) {
    if (*at == '.') ++dots;
    if (*at == separator) dots = 0;
  }
  // The room was reserved behind the word when it was taken.
  if (dots == 0) std::memcpy(at, ".vok", 5);
}

void prepare_target_path() {
  FrontEndState& f = state.front;
  const Conventions c = state.sys->conventions();
  if (f.target_path == f.pool) {
    // No target path: two NUL bytes and the room, the path at the second.
    char* area = pool_take(2 + composed_room);
    area[0] = area[1] = 0;
    f.target_path = area + 1;
    f.target_end = static_cast<std::uint16_t>(f.pool_used);
  }
  char* path = f.target_path;
  std::size_t length = std::strlen(path);
  if (length > 0) {
    const char last = path[length - 1];
    if (last != c.separator && !(c.drive_mark != 0 && last == c.drive_mark)) {
      path[length++] = c.separator;
      path[length] = 0;
    }
  }
  f.level = 0;
  f.levels[0].append_at = static_cast<std::uint16_t>(path + length - f.pool);
  f.levels[0].stored_at = 0;
  f.levels[0].above = -1;
}

}  // namespace unvok
