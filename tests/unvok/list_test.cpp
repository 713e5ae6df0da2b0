// Listing (-l) and testing (-t) an archive: what each shows for every method,
// directories, information entries, garbled, damaged and cut archives; that
// neither creates, opens for output or asks anything; that a listing reads
// the headers only.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

const std::string heading =
    "\r\nName                           Size     Stored  Saved  Method      Date       Time     CRC"
    "\r\n------------------------ ---------- ---------- ------  ----------- ---------- -------- "
    "----";
const std::string rule = "\r\n------------------------ ---------- ---------- ------\r\n";

// text right-aligned in a column of width characters.
std::string right(const std::string& text, std::size_t width) {
  return std::string(width > text.size() ? width - text.size() : 0, ' ') + text;
}

// The total line's start: the count of files, then the column of sizes.
std::string total_of(int files, std::uint64_t size) {
  return rule + right(std::to_string(files), 10) + " files" + std::string(9, ' ') +
         right(std::to_string(size), 10);
}

// Nothing was made, opened for output or asked for.
void expect_untouched(const MemoryServices& sys) {
  for (const std::string& line : sys.log()) {
    for (const char* verb : {"mkdir ", "open ", "replace ", "write ", "date ", "answer"}) {
      EXPECT_NE(line.rfind(verb, 0), 0u) << line;
    }
  }
}

// One small file of each method with its sizes in the header, a directory
// with a file and a note, a note for the archive.
Bytes every_method(const std::string& password = "") {
  const Bytes text = to_bytes("a line of text, a line of text, a line of text\r\n");
  ArchiveBuilder b;
  b.info(20, "the archive's note").garble(password);
  b.stored("STORED.TXT", text, dos_date(1994, 5, 3), dos_time(14, 22, 10));
  b.packed("PACKED.TXT", text).method8("LZW.TXT", text).method9("LZW13.TXT", text);
  b.method10("WINDOW.TXT", text);
  b.directory("SUB").info(21, "inside").stored("IN.TXT", text).end_directory();
  return b.end().bytes();
}

const std::vector<std::string> every_name = {"STORED.TXT", "PACKED.TXT", "LZW.TXT",
                                             "LZW13.TXT",  "WINDOW.TXT", "SUB/IN.TXT"};

TEST(Listing, EveryMethodDirectoriesAndNotes) {
  InProcessRun r(every_method(), {"-l"});
  r.go();
  EXPECT_EQ(r.code, 0);
  const std::string& c = r.sys.console();
  // The columns of the first file, written out.
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X",
                crc16(to_bytes("a line of text, a line of text, a line of text\r\n")));
  EXPECT_NE(c.find("\r\nSTORED.TXT                       48         48     0%   2 stored   "
                   "1994-05-03 14:22:10 " +
                   std::string(crc) + "\r\n"),
            std::string::npos)
      << c;
  EXPECT_EQ(c.rfind(banner + heading + "\r\nArchive note: the archive's note\r\n", 0), 0u) << c;
  for (const char* part :
       {"   3 runs     ", "   8 lzw+runs ", "   9 lzw-13   ", "  10 window   ", "\r\nSUB/      ",
        "  30 folder   ", "\r\nFile note: inside\r\nSUB/IN.TXT "}) {
    EXPECT_NE(c.find(part), std::string::npos) << part;
  }
  EXPECT_NE(c.find(total_of(6, 6 * 48)), std::string::npos) << c;
  expect_untouched(r.sys);
}

TEST(Listing, TotalsAndSavings) {
  ArchiveBuilder b;
  b.packed("RUNS.BIN", Bytes(1000, 'x')).stored("NOISE.BIN", noise(3000)).stored("EMPTY", "");
  b.file("GREW.BIN", 9, Bytes(30, 1), 0, default_date, default_time, 20);
  InProcessRun r(b.end().bytes(), {"-l"});
  r.go();
  const std::string& c = r.sys.console();
  const std::size_t runs_stored = rle_encode(Bytes(1000, 'x')).size();
  const std::string runs = std::to_string(runs_stored);
  EXPECT_NE(c.find("\r\nRUNS.BIN                       1000 " + std::string(10 - runs.size(), ' ') +
                   runs + "    99%"),
            std::string::npos)
      << c;
  EXPECT_NE(c.find("\r\nEMPTY                             0          0     0%"), std::string::npos);
  EXPECT_NE(c.find("\r\nGREW.BIN                         20         30   -50%"), std::string::npos);
  const std::uint64_t stored = runs_stored + 3000 + 30;
  const std::int64_t saved = (4020 - static_cast<std::int64_t>(stored)) * 100 / 4020;
  EXPECT_TRUE(ends_with(c, total_of(4, 4020) + " " + right(std::to_string(stored), 10) + " " +
                               right(std::to_string(saved), 5) + "%\r\n"))
      << c;
}

// The data is passed over: entries larger than the buffer cost one seek and
// one load each, however large.
TEST(Listing, ReadsTheHeadersOnly) {
  ArchiveBuilder b;
  for (const char* name : {"A.BIN", "B.BIN", "C.BIN"}) b.stored(name, noise(300000));
  InProcessRun r(b.end().bytes(), {"-l"});
  r.go();
  EXPECT_EQ(r.code, 0);
  std::size_t read = 0;
  int seeks = 0;
  for (const std::string& line : r.sys.log()) {
    if (line.rfind("read ", 0) == 0) read += std::stoul(line.substr(5));
    if (line.rfind("seek ", 0) == 0) ++seeks;
  }
  EXPECT_EQ(seeks, 3);
  EXPECT_LE(read, 4u * 20000);
  EXPECT_NE(r.sys.console().find(total_of(3, 900000) + "     900000     0%"), std::string::npos);
}

// A damaged or cut archive lists what comes before the damage and ends like
// an extraction: the damaged-archive message and the hint, exit 1, no total.
TEST(Listing, DamagedAndCutArchivesListWhatTheyCould) {
  ArchiveBuilder good;
  good.stored("A.TXT", "a").stored("B.TXT", noise(5000));
  const std::size_t b_data = good.size() - 5000;
  ArchiveBuilder bad = good;
  bad.raw({0x1A, 5});
  struct Case {
    const char* what;
    Bytes archive;
    std::string end;
    bool lists_b;
  };
  const Bytes bytes = good.bytes();
  const Case cases[] = {
      {"bad method", bad.bytes(), damaged_text + hint_text, true},
      {"cut in the data", Bytes(bytes.begin(), bytes.begin() + b_data + 100), hint_text, true},
      {"cut in a header", Bytes(bytes.begin(), bytes.begin() + b_data - 10),
       damaged_text + hint_text, false},
      {"no end marker", bytes, hint_text, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(c.archive, {"-l"});
    r.go();
    EXPECT_EQ(r.code, 1);
    const std::string& console = r.sys.console();
    EXPECT_TRUE(ends_with(console, c.end)) << console;
    EXPECT_NE(console.find("\r\nA.TXT "), std::string::npos);
    EXPECT_EQ(console.find("\r\nB.TXT ") != std::string::npos, c.lists_b);
    EXPECT_EQ(console.find(rule), std::string::npos);
    expect_untouched(r.sys);
  }
}

TEST(Testing, EveryMethodRightAndWrongPassword) {
  struct Case {
    const char* what;
    std::string garbled_with;
    std::vector<std::string> arguments;
    int code;
    const char* verdict;
  };
  const Case cases[] = {
      {"plain", "", {"-t"}, 0, "  ok"},
      {"right password", "Key", {"-t", "-gkey"}, 0, "  ok"},
      {"wrong password", "Key", {"-t", "-gLock"}, 1, "  failed its CRC check"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(every_method(c.garbled_with), c.arguments);
    r.go();
    EXPECT_EQ(r.code, c.code);
    const std::string& console = r.sys.console();
    EXPECT_EQ(console.rfind(banner + "\r\nArchive note: the archive's note", 0), 0u) << console;
    // Every file is tested, after a failure too, each on its own line (a
    // decoder's report may stand before the verdict).
    std::size_t at = 0;
    for (const std::string& name : every_name) {
      at = console.find("\r\n      Testing file: " + name, at);
      ASSERT_NE(at, std::string::npos) << name << console;
      const std::size_t verdict = console.find(c.verdict, at);
      EXPECT_NE(verdict, std::string::npos) << name;
      EXPECT_EQ(console.find("\r\n      Testing file: ", at + 1) < verdict, false) << name;
    }
    EXPECT_NE(console.find("\r\nFile note: inside\r\n      Testing file: SUB/IN.TXT"),
              std::string::npos);
    expect_untouched(r.sys);
  }
}

// Under -q only the failures are shown; a cut archive fails its last file and
// ends with the hint; a damaged one ends the test where the damage is.
TEST(Testing, QuietShowsOnlyFailuresAndCutArchivesEndWithTheHint) {
  const Bytes text = to_bytes("contents\r\n");
  ArchiveBuilder b;
  b.stored("GOOD.TXT", text)
      .file("BAD.TXT", 2, text, crc16(text) ^ 1, default_date, default_time, 10);
  b.stored("LAST.TXT", noise(3000));
  const Bytes whole = b.end().bytes();
  const Bytes damaged_after_good = ArchiveBuilder().stored("GOOD.TXT", text).raw({0x1A, 5}).bytes();
  struct Case {
    const char* what;
    Bytes archive;
    std::vector<std::string> arguments;
    std::string console;
  };
  const std::string testing = "\r\n      Testing file: ";
  const Case cases[] = {
      {"loud",
       whole,
       {"-t"},
       banner + testing + "GOOD.TXT  ok" + testing + "BAD.TXT  failed its CRC check" + testing +
           "LAST.TXT  ok\r\n"},
      {"quiet", whole, {"-t", "-q"}, testing + "BAD.TXT  failed its CRC check"},
      {"cut in the last file",
       Bytes(whole.begin(), whole.end() - 1000),
       {"-t", "-q"},
       testing + "BAD.TXT  failed its CRC check" + testing + "LAST.TXT  failed its CRC check" +
           hint_text},
      {"damaged after the first file",
       damaged_after_good,
       {"-t"},
       banner + testing + "GOOD.TXT  ok" + damaged_text + hint_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(c.archive, c.arguments);
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sys.console(), c.console);
    expect_untouched(r.sys);
  }
}

// Files already in the target are neither asked about nor touched.
TEST(Testing, NeverAsksAndLeavesExistingFilesAlone) {
  for (const char* mode : {"-t", "-l"}) {
    SCOPED_TRACE(mode);
    InProcessRun r(every_method(), {mode});
    r.sys.add_file("OUT/STORED.TXT", to_bytes("old"));
    r.sys.feed_answers("y\ny\n");
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out("STORED.TXT"), to_bytes("old"));
    EXPECT_EQ(r.sys.console().find("File already exists"), std::string::npos);
    expect_untouched(r.sys);
  }
}

// Through the program: the fixture of every method tests good and lists its
// files, and neither makes the target folder nor anything else.
TEST(Testing, ThroughTheProgramNothingIsCreated) {
  for (const char* mode : {"-t", "-l"}) {
    SCOPED_TRACE(mode);
    BinaryRun t;
    t.write("EVERY.VOK", read_file(std::string(UNVOK_FIXTURES) + "/every-method.vok"));
    const std::vector<std::string> before = t.listing();
    const ProcessResult r = t.run({"EVERY.VOK", "OUT", mode, "-o"});
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(t.listing(), before);
    const std::string word = mode == std::string("-t") ? "  ok" : " stored ";
    std::size_t lines = 0;
    for (std::size_t at = r.output.find(word); at != std::string::npos;
         at = r.output.find(word, at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, mode == std::string("-t") ? 27u : 6u);
  }
}

}  // namespace
}  // namespace vok_test
