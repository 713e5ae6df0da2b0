/*
 * Decides entry by entry what a run takes, from two pattern lists kept by the caller. Patterns are
 * normalised as they are added, each entry's path is then tried against both lists, and the marks
 * left by those matches feed the closing report, which therefore has to come last.
 */
#include "frontend/selection.h"

#include <cstring>

#include "frontend/output.h"
#include "frontend/pattern.h"
#include "messages.h"

namespace unvok {

namespace {

// Whether the path matches a pattern of the list; marks each that does.
bool matches_any(PatternList& list, const char* path) {
  const bool escapes = state.sys->conventions().separator != '\\';
  bool any = false;
  for (int i = 0; i < list.count; ++i) {
    if (!pattern_matches(list.text[i], path, escapes)) continue;
    list.matched[i] = true;
    any = true;
  }
  return any;
}

}  // namespace

void add_pattern(PatternList& list, char* text) {
  if (list.count == max_patterns) fail_loudly("\r\nToo many patterns on the command line\r\n");
  if (state.sys->conventions().separator == '\\') {
    for (char* at = text; *at != 0; ++at) {
      if (*at == '\\') *at = '/';
    }
  }
  // Strips every closing slash, so "SUB//" is stored as "SUB".
  std::size_t length = std::strlen(text);
  while (length > 0 && text[length - 1] == '/') text[--length] = 0;
  list.text[list.count] = text;
  list.matched[list.count] = false;
  ++list.count;
}

LevelChoice choose_entry() {
  FrontEndState& f = state.front;
  const LevelChoice inherited = f.levels[f.level].choice;
  if (inherited == LevelChoice::excluded) return LevelChoice::excluded;
  char path[512];  // names below the target fit the 200 bytes of room
  entry_path(path, sizeof path);
  // Tried before the exclusions, so a -i pattern counts as matched even when -e then wins.
  const bool taken = matches_any(f.take, path);
  if (matches_any(f.pass_by, path)) return LevelChoice::excluded;
  if (taken || inherited == LevelChoice::chosen || f.take.count == 0) return LevelChoice::chosen;
  return LevelChoice::open;
}

void report_unmatched_patterns() {
  FrontEndState& f = state.front;
  for (int i = 0; i < f.take.count; ++i) {
    if (f.take.matched[i]) continue;
    // Set before the messages, since quiet hides them while exit_code is 0.
    f.exit_code = 1;
    show("\r\nNo entry matches the pattern: ");
    show(f.take.text[i]);
    show("\r\n");
  }
}

}  // namespace unvok
