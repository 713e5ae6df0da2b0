/*
 * Checks a finished run using only the exit code, the refusal count, the log and the console text.
 * The checks go in order and the first one that fails is returned, so later ones go unreported.
 * After exit 0 a failure text anywhere in the console counts; after exit 1 only the way the
 * console ends matters.
 */
#include "support/run_promises.h"

#include <string_view>

#include "support/in_process.h"

namespace vok_test {

namespace {

bool ends_in(std::string_view text, std::string_view end) { return text.ends_with(end); }

// OUT/ followed by plain names joined by '/'.
bool inside_target(std::string_view name) {
  constexpr std::string_view target = "OUT/";
  if (!name.starts_with(target)) return false;
  std::size_t start = target.size();
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part =
        name.substr(start, slash == std::string_view::npos ? slash : slash - start);
    // A trailing or doubled slash yields an empty part, so OUT/, OUT/A/ and OUT/A//B are all
    // rejected.
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of("\\:") != std::string_view::npos) {
      return false;
    }
    if (slash == std::string_view::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::string broken_promise(const MemoryServices& sys, int code) {
  if (code != 0 && code != 1) return "exit code " + std::to_string(code);
  if (sys.refused() != 0) return "a name outside the target was asked for";
  for (const std::string& line : sys.log()) {
    // The space closing each verb keeps "open " from matching an open_archive line, whose name is
    // not under OUT/.
    for (std::string_view verb : {"mkdir ", "open ", "replace "}) {
      if (line.starts_with(verb) && !inside_target(std::string_view(line).substr(verb.size()))) {
        return "not a plain name under the target: " + line;
      }
    }
  }
  const std::string& console = sys.console();
  if (code == 0) {
    for (const std::string* text : {&damaged_text, &hint_text, &crc_text}) {
      if (console.find(*text) != std::string::npos) return "exit 0 after: " + *text;
    }
    return "";
  }
  for (const std::string* end : {&hint_text, &crc_text, &read_failure_text, &write_failure_text}) {
    if (ends_in(console, *end)) return "";
  }
  // The last of the -i patterns that matched no entry.
  constexpr std::string_view unmatched = "\r\nNo entry matches the pattern: ";
  const std::size_t report = console.rfind(unmatched);
  // The first line end after the pattern must be the console's last two characters, so text
  // printed after this report makes the match fail.
  if (report != std::string::npos && ends_in(console, "\r\n") &&
      console.find("\r\n", report + unmatched.size()) == console.size() - 2) {
    return "";
  }
  // The overwrite question, or its repeat, whose answer could not be read.
  if (ends_in(console, "Do you want to overwrite it (Y or N) ? ") ||
      ends_in(console, "Please respond Y or N  ? ")) {
    return "";
  }
  return "exit 1 without a closing message";
}

}  // namespace vok_test
