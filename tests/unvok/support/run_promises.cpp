#include "support/run_promises.h"

#include "support/in_process.h"

namespace vok_test {

namespace {

bool ends_in(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// OUT/ followed by plain names joined by '/'.
bool inside_target(const std::string& name) {
  const std::string target = "OUT/";
  if (name.compare(0, target.size(), target) != 0) return false;
  std::size_t start = target.size();
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string part = name.substr(start, slash == std::string::npos ? slash : slash - start);
    if (part.empty() || part == "." || part == ".." ||
        part.find_first_of("\\:") != std::string::npos) {
      return false;
    }
    if (slash == std::string::npos) return true;
    start = slash + 1;
  }
}

}  // namespace

std::string broken_promise(const MemoryServices& sys, int code) {
  if (code != 0 && code != 1) return "exit code " + std::to_string(code);
  if (sys.refused() != 0) return "a name outside the target was asked for";
  for (const std::string& line : sys.log()) {
    for (const char* verb : {"mkdir ", "open ", "replace "}) {
      const std::string v(verb);
      if (line.compare(0, v.size(), v) == 0 && !inside_target(line.substr(v.size()))) {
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
  // The overwrite question, or its repeat, whose answer could not be read.
  if (ends_in(console, "Do you want to overwrite it (Y or N) ? ") ||
      ends_in(console, "Please respond Y or N  ? ")) {
    return "";
  }
  return "exit 1 without a closing message";
}

}  // namespace vok_test
