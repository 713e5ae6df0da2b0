// The command-line and name rules under the other system's conventions: one
// argument string split on spaces, '\' as the separator, ':' as the drive
// mark, '/' and '-' as switch characters. Run in-process.
#include <gtest/gtest.h>

#include "support/in_process.h"

namespace vok_test {
namespace {

const unvok::Conventions split_line = {'\\', ':', "/-", "UNVOK", false};

struct SplitRun {
  MemoryServices sys;
  int code = -1;

  SplitRun(const std::string& line, const std::string& archive_name, const Bytes& archive) {
    sys.set_conventions(split_line);
    sys.set_arguments({"UNVOK", line});
    sys.add_file(archive_name, archive);
  }
  SplitRun& go() {
    code = run_extractor(sys);
    return *this;
  }
};

Bytes one_file() { return ArchiveBuilder().stored("F.TXT", "f").end().bytes(); }

TEST(Conventions, SplitLineTakesWordsSwitchesAndTargetForms) {
  struct Case {
    std::string line;
    std::string archive;  // the name opened
    std::string output;   // the output file's name
    bool quiet;
  };
  const Case cases[] = {
      {"A", "A.vok", "F.TXT", false},
      {"  A   OUT  ", "A.vok", "OUT\\F.TXT", false},
      {"/q A OUT\\", "A.vok", "OUT\\F.TXT", true},
      {"A C: -Q", "A.vok", "C:F.TXT", true},
      {"DIR.X\\A /qo", "DIR.X\\A.vok", "F.TXT", true},
      {"A. OUT\r/q", "A.", "OUT\\F.TXT", false},  // a carriage return ends the line
      {"A OUT EXTRA /q", "A.vok", "OUT\\F.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SplitRun r(c.line, c.archive, one_file());
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sys.file_text(c.output), "f");
    EXPECT_EQ(r.sys.console().empty(), c.quiet) << r.sys.console();
  }
}

// The other system's "/?" asks for the help text as --help does, as the only
// word of the line; with anything after it, it is a bad switch letter.
TEST(Conventions, SlashQuestionMarkAloneShowsTheHelpText) {
  struct Case {
    std::string line;
    int code;
    bool help;
  };
  const Case cases[] = {
      {"/?", 0, true},      {"/? ", 0, true},      {"--help", 0, true}, {"-?", 1, false},
      {"/? A", 1, false},   {"A /?", 1, false},    {"/?x", 1, false},   {"/?\r/q", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SplitRun r(c.line, "A.vok", one_file());
    r.go();
    EXPECT_EQ(r.code, c.code);
    EXPECT_EQ(r.sys.console().find("      --help = Show this text and end\r\n") !=
                  std::string::npos,
              c.help)
        << r.sys.console();
    EXPECT_EQ(r.sys.file("F.TXT"), nullptr);
  }
}

// The space that ends a word is taken with it; further spaces before the end
// of the line make one more, empty word, which counts like any other.
TEST(Conventions, SpacesLeftBeforeTheLineEndMakeAnEmptyWord) {
  const std::string format_error =
      "\r\nFormat error - extra characters on command line - ignored\r\n";
  struct Case {
    std::string line;
    std::string output;  // the output file's name
    bool format_error;   // the line is reported as holding an extra word
  };
  const Case cases[] = {
      {"A OUT", "OUT\\F.TXT", false},       {"A OUT ", "OUT\\F.TXT", false},
      {"A OUT  ", "OUT\\F.TXT", true},      {"A OUT \r", "OUT\\F.TXT", false},
      {"A OUT  \r", "OUT\\F.TXT", true},    {"A   ", "F.TXT", false},
      {"A OUT    /q", "OUT\\F.TXT", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    SplitRun r(c.line, "A.vok", one_file());
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sys.file_text(c.output), "f");
    EXPECT_EQ(r.sys.console().rfind(format_error, 0) == 0, c.format_error) << r.sys.console();
  }
}

TEST(Conventions, SplitLineUsageNamesTheSwitchesWithSlash) {
  SplitRun r("", "A.vok", one_file());
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.sys.console().find(
                "Usage:  UNVOK <archive name> [/o] [/q] [/l] [/t] [/g<password>] [<path>]\r\n"),
            std::string::npos);
  EXPECT_NE(r.sys.console().find("      /g<password> = use password on Garbled archive\r\n"),
            std::string::npos);
}

TEST(Conventions, DirectoriesAppendTheSystemSeparator) {
  ArchiveBuilder b;
  b.directory("SUB").stored("IN.TXT", "in").end();
  SplitRun r("A OUT", "A.vok", b.bytes());
  r.sys.add_directory("OUT");
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.sys.has_directory("OUT\\SUB"));
  EXPECT_EQ(r.sys.file_text("OUT\\SUB\\IN.TXT"), "in");
}

TEST(Conventions, WordPerArgumentKeepsSpacesAndTreatsSlashAsAPath) {
  ArchiveBuilder b;
  b.stored("F.TXT", "f").end();
  MemoryServices sys;
  sys.set_arguments({"unvok", "my archive", "/srv/out dir", "-q"});
  sys.add_file("my archive.vok", b.bytes());
  sys.add_directory("/srv/out dir");
  EXPECT_EQ(run_extractor(sys), 0);
  EXPECT_EQ(sys.file_text("/srv/out dir/F.TXT"), "f");
  EXPECT_EQ(sys.console(), "");
}

TEST(Conventions, WordsBeyondTheStringPoolEndTheRunForLackOfMemory) {
  MemoryServices sys;
  sys.set_arguments({"unvok", "A", std::string(20000, 'p')});
  sys.add_file("A.vok", one_file());
  EXPECT_EQ(run_extractor(sys), 1);
  EXPECT_EQ(sys.console(), "\r\nNot enough memory\r\n");
  // A long switch word takes no room in the pool.
  MemoryServices quiet;
  quiet.set_arguments({"unvok", "A", "-q" + std::string(20000, 'q')});
  quiet.add_file("A.vok", one_file());
  EXPECT_EQ(run_extractor(quiet), 0);
  EXPECT_EQ(quiet.file_text("F.TXT"), "f");
}

}  // namespace
}  // namespace vok_test
