// The password of a bare -g: from the descriptor UNVOK_PASSWORD_FD names,
// the variable UNVOK_PASSWORD, or the terminal, in that order; none without
// a terminal, as before; -g<password> asks nothing. In-process over the
// in-memory services, on an archive garbled with SECRET.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/in_process.h"

namespace vok_test {
namespace {

// The password is garbled in upper case while the cases below give "secret" or "Secret" and expect
// success, so they also hold the program to ignoring letter case.
Bytes garbled() {
  ArchiveBuilder b;
  b.garble("SECRET").stored("A.TXT", "some text").stored("B.TXT", "more").end();
  return b.bytes();
}

struct Source {
  std::string descriptor_variable;  // UNVOK_PASSWORD_FD, or "" for unset
  std::string variable;             // UNVOK_PASSWORD, or "" for unset
  std::string terminal;             // typed on the terminal, "" for no terminal
};

// Compares whole log lines, so "terminal" is not found inside a longer line.
bool logged(const MemoryServices& sys, const std::string& line) {
  return std::find(sys.log().begin(), sys.log().end(), line) != sys.log().end();
}

TEST(Password, ABareGTakesItFromTheDescriptorTheVariableOrTheTerminal) {
  struct Case {
    const char* what;
    std::vector<std::string> words;
    Source source;
    bool good;           // the files un-garble
    // True even where no terminal exists: it stands for the attempt, which is logged before
    // anything can be read.
    bool asks_terminal;  // the terminal was asked
  };
  const Case cases[] = {
      {"terminal", {"-g"}, {"", "", "secret\n"}, true, true},
      {"terminal with CR LF", {"-g"}, {"", "", "Secret\r\n"}, true, true},
      {"quiet, terminal", {"-qg"}, {"", "", "secret\n"}, true, true},
      {"variable before terminal", {"-g"}, {"", "secret", "wrong\n"}, true, false},
      {"descriptor before variable", {"-g"}, {"5", "wrong", "wrong\n"}, true, false},
      {"no terminal: no password", {"-g"}, {"", "", ""}, false, true},
      {"terminal line empty: no password", {"-g"}, {"", "", "\n"}, false, true},
      {"given password asks nothing", {"-gsecret"}, {"5", "wrong", "wrong\n"}, true, false},
      {"the last -g counts", {"-g", "-gsecret"}, {"", "", "wrong\n"}, true, false},
      {"a bare -g after a password asks", {"-gwrong", "-g"}, {"", "", "secret\n"}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(garbled(), c.words);
    if (!c.source.descriptor_variable.empty()) {
      r.sys.set_environment("UNVOK_PASSWORD_FD", c.source.descriptor_variable);
    }
    // Set in every case, but reached only when UNVOK_PASSWORD_FD names 5. The second line checks
    // that the password ends at the first line break.
    r.sys.set_descriptor_text(5, "secret\nmore lines\n");
    if (!c.source.variable.empty()) r.sys.set_environment("UNVOK_PASSWORD", c.source.variable);
    r.sys.set_terminal_text(c.source.terminal);
    r.go();
    EXPECT_EQ(r.code, c.good ? 0 : 1) << r.sys.console();
    EXPECT_EQ(r.has("B.TXT"), c.good);
    if (c.good) {
      EXPECT_EQ(r.sys.file_text("OUT/A.TXT"), "some text");
    }
    EXPECT_EQ(logged(r.sys, "terminal"), c.asks_terminal);
    // A prompt needs both the attempt and a terminal. A terminal holding just "\n" is still
    // prompted, though it yields no password; with no terminal the attempt leaves no prompt.
    EXPECT_EQ(r.sys.terminal_prompts(),
              c.asks_terminal && !c.source.terminal.empty() ? "Password: " : "");
    const bool looked = std::any_of(r.sys.log().begin(), r.sys.log().end(),
                                    [](const auto& l) { return l.rfind("environment ", 0) == 0; });
    // The environment may be consulted only if the last -g word is bare, which is "-g" (two
    // characters) or "-qg". So "-g" then "-gsecret" must not look, while "-gwrong" then "-g" must.
    EXPECT_EQ(looked, c.words.back().size() == 2 || c.words.back() == "-qg");
  }
}

TEST(Password, ADescriptorOrTerminalThatCannotBeReadEndsTheRunBeforeAnything) {
  struct Case {
    const char* what;
    std::string descriptor_variable;
    bool terminal_fails;
  };
  const Case cases[] = {
      {"descriptor not open", "9", false},
      {"not a number", "five", false},
      {"empty", "", false},
      {"terminal read fails", "-", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(garbled(), {"-qg"});
    // "-" is a marker of this table: the variable stays unset, so the run gets as far as the
    // terminal.
    if (c.descriptor_variable != "-") {
      r.sys.set_environment("UNVOK_PASSWORD_FD", c.descriptor_variable);
    }
    // A good password waits here in every case, so a bad descriptor that fell through to the
    // terminal would extract files and fail the checks below.
    r.sys.set_terminal_text("secret\n");
    if (c.terminal_fails) r.sys.fail_terminal();
    r.go();
    EXPECT_EQ(r.code, 1);
    // The whole console is compared, so any message printed before the password is read breaks
    // this test.
    EXPECT_EQ(r.sys.console(), "\r\nUnable to read the password\r\n");
    EXPECT_EQ(r.output_files(), 0);
  }
}

}  // namespace
}  // namespace vok_test
