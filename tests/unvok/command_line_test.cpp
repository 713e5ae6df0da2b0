// The built unvok program end to end: the command-line table, the target
// path forms, the overwrite question answered on standard input, and every
// failure with its message, exit code and closing hint.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

// Begins with the CR LF that sets the notice off from the text before it. The tests search for it
// to cut the output into parts and to tell whether the notice was shown at all.
const std::string inquiries_start = "\r\nInquiries:\r\n";

// One plain entry and an end marker. Tests look for the name F.TXT and the exact text "file text",
// so neither can change here alone.
Bytes small_archive() {
  ArchiveBuilder b;
  b.stored("F.TXT", "file text").end();
  return b.bytes();
}

TEST(CommandLine, NoArgumentsShowUsageCopyingAndInquiries) {
  BinaryRun t;
  const ProcessResult r = t.run({});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(starts_with(r.output, banner + usage_lines)) << r.output;
  const std::size_t inquiries = r.output.find(inquiries_start);
  // Stops the test here, because npos as a position would make the substr calls below throw or cut
  // the wrong part.
  ASSERT_NE(inquiries, std::string::npos);
  // Six lines of copying notice in two paragraphs between them.
  const std::string notice = r.output.substr(banner.size() + usage_lines.size(),
                                             inquiries - banner.size() - usage_lines.size());
  int lines = 0;
  // Counts CR LF pairs, stepping two characters on so that the pair just found is not met again.
  for (std::size_t at = notice.find("\r\n"); at != std::string::npos;
       at = notice.find("\r\n", at + 2)) {
    ++lines;
  }
  // Seven pairs for six lines of text, since a blank line counts too. The pair that opens
  // inquiries_start lies past the end of the substring and is not counted.
  EXPECT_EQ(lines, 7);
  EXPECT_FALSE(ends_with(r.output, "\r\n"));  // the address has no line end
  const std::string tail = r.output.substr(inquiries);
  // Two of the four line feeds belong to inquiries_start itself, which leaves two for the text
  // after the heading, whose last line has none.
  EXPECT_EQ(std::count(tail.begin(), tail.end(), '\n'), 4);
}

// --help and --version as the only word answer on standard output with exit
// code 0; the help text is the usage text with their two lines after the
// switches, and no inquiries notice.
TEST(CommandLine, HelpAndVersionAloneAnswerWithExitCodeZero) {
  // The usage text is cut where its closing paragraph begins, so that the further switch lines can
  // be put in between. Without a match the second substr below would throw.
  const std::size_t closing = usage_lines.find("\r\nPlease refer");
  ASSERT_NE(closing, std::string::npos);
  const std::string help = usage_lines.substr(0, closing) +
                           "      -c<code page> = read names in another DOS Code page (437, "
                           "850, 866 ...)\r\n"
                           "      -r = Recover: pass a damaged header by and go on with the "
                           "next entry\r\n"
                           "      -g = ask for the password (or take UNVOK_PASSWORD, "
                           "UNVOK_PASSWORD_FD)\r\n"
                           "      -i<pattern> = extract, list or test only the entries that "
                           "match\r\n"
                           "      -e<pattern> = pass by the entries that match (Exclude)\r\n"
                           "      -n = Never replace existing files, pass them by\r\n"
                           "      -p = write the files' data to standard output (Pipe)\r\n"
                           "      -j = list the files of the archive in JSON, one object a "
                           "line\r\n"
                           "      - as <archive name> reads the archive from standard input\r\n"
                           "      --help = Show this text and end\r\n"
                           "      --version = Show the version and end\r\n" +
                           usage_lines.substr(closing);
  BinaryRun t;
  const ProcessResult h = t.run({"--help"});
  EXPECT_EQ(h.exit_code, 0);
  // The help text must start at the first byte, so no banner may come before it. What follows the
  // usage text is checked just by its absence of inquiries and by its last words.
  EXPECT_TRUE(starts_with(h.output, help)) << h.output;
  EXPECT_EQ(h.output.find(inquiries_start), std::string::npos);
  EXPECT_TRUE(ends_with(h.output, "stays with it.\r\n")) << h.output;
  const ProcessResult v = t.run({"--version"});
  EXPECT_EQ(v.exit_code, 0);
  // UNVOK_VERSION is a string literal that the preprocessor joins to its neighbours. The whole
  // output is this one line, again without a banner.
  EXPECT_EQ(v.output, "unvok " UNVOK_VERSION "\r\n");
  // Here "/?" is a path like any other, the archive's name.
  const ProcessResult q = t.run({"/?"});
  EXPECT_EQ(q.exit_code, 1);
  EXPECT_EQ(q.output, banner + "\r\nUnable to open compressed file\r\n");
  EXPECT_TRUE(t.listing().empty());
}

// -q takes away the banner and the usage, but a run without an archive name still fails, and the
// notice then starts at the first byte.
TEST(CommandLine, QuietAloneShowsOnlyTheInquiriesNotice) {
  BinaryRun t;
  const ProcessResult r = t.run({"-q"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(starts_with(r.output, inquiries_start)) << r.output;
  EXPECT_EQ(r.output.find("Usage"), std::string::npos);
}

// The archive is there and good, so a missing F.TXT shows that the switches are judged before
// extraction. One bad character spoils a whole word, as in "-q/o", and --help or --version beside
// another word counts as a bad switch.
TEST(CommandLine, BadSwitchLettersShowTheUsageEvenWithAnArchive) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-x", "A"}, std::vector<std::string>{"A", "-q/o"},
        std::vector<std::string>{"A", "-Z"}, std::vector<std::string>{"A", "--q"},
        std::vector<std::string>{"--help", "A"}, std::vector<std::string>{"A", "--version"},
        std::vector<std::string>{"A", "--help"}}) {
    // Reads two words, so a row added above must have at least two.
    SCOPED_TRACE(args[0] + " " + args[1]);
    BinaryRun t;
    t.write("A.vok", small_archive());
    const ProcessResult r = t.run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.output.find(inquiries_start), std::string::npos);
    EXPECT_FALSE(t.exists("F.TXT"));
  }
}

// Letters may be joined in one word, as in "-oq". The letter g takes the rest of its word as the
// password: "-qgsecret" is quiet with the password "secret", which must open an archive garbled
// with "SECRET", so the case typed does not matter.
TEST(CommandLine, SwitchesCountAnywhereAndInAnyCase) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"A", "-q"}, std::vector<std::string>{"-q", "A"},
        std::vector<std::string>{"-Q", "A"}, std::vector<std::string>{"A", "-oq"},
        std::vector<std::string>{"-qgsecret", "A"}}) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    BinaryRun t;
    t.write("A.vok", ArchiveBuilder()
                         .garble(args[0] == "-qgsecret" ? "SECRET" : "")
                         .stored("F.TXT", "file text")
                         .end()
                         .bytes());
    const ProcessResult r = t.run(args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, "");
    EXPECT_EQ(t.text("F.TXT"), "file text");
  }
}

// The third word ends the reading of the command line. The -q after it therefore has no effect,
// which the banner and the extracting line in the output prove.
TEST(CommandLine, ExtraWordIsReportedBeforeTheBannerAndIgnoredWithWhatFollows) {
  BinaryRun t;
  t.write("A.vok", small_archive());
  t.make_folder("OUT");
  const ProcessResult r = t.run({"A", "OUT", "EXTRA", "-q"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "\r\nFormat error - extra characters on command line - ignored\r\n" + banner +
                          extracting + "OUT/F.TXT");
  EXPECT_EQ(t.text("OUT/F.TXT"), "file text");
}

// Dots in folder names do not count: "DIR.X/DATA" becomes "DIR.X/DATA.vok". A dot at the very end
// does, so "DATA." is opened as typed.
TEST(CommandLine, DefaultExtensionIsAddedOnlyWithoutADotInTheLastPart) {
  struct Case {
    std::string typed;
    std::string opened;
  };
  const Case cases[] = {
      {"DATA", "DATA.vok"},           {"DATA.", "DATA."},
      {"DATA.BIN", "DATA.BIN"},       {"DIR.X/DATA", "DIR.X/DATA.vok"},
      {"../T/DATA", "../T/DATA.vok"}, {"dir with space/D", "dir with space/D.vok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    BinaryRun t;
    t.make_folder("T");
    t.make_folder("DIR.X");
    t.make_folder("dir with space");
    // The "../T/DATA" row runs inside DIR.X, from where "../T/DATA.vok" is T/DATA.vok in the
    // test's folder, so the archive is written there.
    t.write(c.opened == "../T/DATA.vok" ? "T/DATA.vok" : c.opened, small_archive());
    const std::string run_in = c.opened == "../T/DATA.vok" ? "DIR.X" : "";
    // Starts the program through run_process because the working folder differs by row. With no
    // target given, F.TXT lands in that working folder and not beside the archive.
    const ProcessResult r = run_process(UNVOK_BINARY, {c.typed, "-q"}, "", t.folder / run_in);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_EQ(t.text(run_in.empty() ? "F.TXT" : run_in + "/F.TXT"), "file text");
  }
}

// A slash is put between target and name only where one is needed: "OUT" and "SLASH/" both give a
// single slash, and an empty target gives none.
TEST(CommandLine, TargetPathForms) {
  BinaryRun t;
  t.write("A.vok", small_archive());
  t.make_folder("OUT");
  t.make_folder("SLASH");
  t.make_folder("with space");
  // Built at run time, since the absolute path depends on where the test's folder is.
  const std::string absolute = t.folder / "ABS";
  t.make_folder("ABS");
  struct Case {
    std::string typed;
    std::string shown;  // the name on the "Extracting file:" line
    std::string file;   // where it lands, relative to the folder
  };
  const Case cases[] = {
      {"OUT", "OUT/F.TXT", "OUT/F.TXT"},
      {"SLASH/", "SLASH/F.TXT", "SLASH/F.TXT"},
      {absolute, absolute + "/F.TXT", "ABS/F.TXT"},
      {"with space", "with space/F.TXT", "with space/F.TXT"},
      {"", "F.TXT", "F.TXT"},
  };
  // The rows share one folder and run without -o, so each must land in a place of its own; a
  // second file at the same path would bring up the overwrite question.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const ProcessResult r = t.run({"A", c.typed});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.output, banner + extracting + c.shown);
    EXPECT_EQ(t.text(c.file), "file text");
  }
}

// A missing target folder is not made. The failure shows when the first file is created, and the
// message names the full path.
TEST(CommandLine, MissingTargetFolderCannotBeCreatedInto) {
  BinaryRun t;
  t.write("A.vok", small_archive());
  const ProcessResult r = t.run({"A", "NOWHERE"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, banner + "\r\nUnable to create file: NOWHERE/F.TXT" + hint_text);
}

TEST(Failures, MissingArchiveCannotBeOpenedEvenUnderQuiet) {
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"NONE"}, std::vector<std::string>{"NONE", "-q"}}) {
    BinaryRun t;
    const ProcessResult r = t.run(args);
    EXPECT_EQ(r.exit_code, 1);
    // -q drops the banner but not the error. The exact comparison also shows that no closing hint
    // follows when the archive was never opened.
    const std::string shown = args.size() == 1 ? banner : "";
    EXPECT_EQ(r.output, shown + "\r\nUnable to open compressed file\r\n");
  }
}

TEST(Failures, EveryArchiveFailureWithItsMessageExitCodeAndHint) {
  // The checksum 7 does not belong to the data "x", so the entry is extracted and then reported.
  const Bytes bad_crc = ArchiveBuilder().file("F.TXT", 2, to_bytes("x"), 7).end().bytes();
  // Begins like the end marker 1A 00 but has 05 as its second byte and nothing after it.
  const Bytes damaged = ArchiveBuilder().stored("F.TXT", "f").raw({0x1A, 0x05}).bytes();
  const Bytes no_end = ArchiveBuilder().stored("F.TXT", "f").bytes();
  const Bytes cut = [] {
    Bytes b = ArchiveBuilder().stored("F.TXT", std::string(500, 'f')).end().bytes();
    // The entry alone holds 500 bytes of data, so a cut at 300 falls inside them. The expected
    // result is the checksum message without the hint, unlike an archive that stops between
    // entries.
    b.resize(300);
    return b;
  }();
  struct Case {
    const char* what;
    Bytes archive;
    std::string loud;   // the output without -q, after the banner
    std::string quiet;  // the output with -q
    int code;
  };
  const std::string line = extracting + "OUT/F.TXT";
  // -q leaves out the banner, the extracting line and the "damaged" text, but keeps the checksum
  // message and the hint. The last row shows that a bare end marker is a complete, empty archive
  // with exit code 0, while a file of zero bytes is a failure.
  const Case cases[] = {
      {"crc", bad_crc, line + crc_text, crc_text, 1},
      {"damaged", damaged, line + damaged_text + hint_text, hint_text, 1},
      {"no end marker", no_end, line + hint_text, hint_text, 1},
      {"zero bytes", Bytes{}, hint_text, hint_text, 1},
      {"cut inside", cut, line + crc_text, crc_text, 1},
      {"end marker only", Bytes{0x1A, 0x00}, "", "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool quiet : {false, true}) {
      // A new folder for each run, because a file left by the loud run would make the next one
      // meet an existing F.TXT.
      BinaryRun t;
      t.write("A.vok", c.archive);
      t.make_folder("OUT");
      std::vector<std::string> args = {"A", "OUT"};
      if (quiet) args.push_back("-q");
      const ProcessResult r = t.run(args);
      EXPECT_EQ(r.exit_code, c.code);
      EXPECT_EQ(r.output, quiet ? c.quiet : banner + c.loud);
    }
  }
}

TEST(Failures, ReadErrorEndsAtOnceEvenUnderQuiet) {
  // The program's own memory as the archive: its first page cannot be read.
  BinaryRun t;
  // The link's name has a dot, so no .vok is added to it. Opening succeeds and the first read
  // fails, which tells this message from the one for an archive that cannot be opened.
  std::filesystem::create_symlink("/proc/self/mem", t.folder / "MEM.X");
  const ProcessResult r = t.run({"MEM.X", "-q"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "\r\nUnable to read compressed file\r\n");
}

#if defined(__SANITIZE_ADDRESS__)
// GCC defines the macro above when AddressSanitizer is on. The sanitizer brings its own malloc,
// which the preloaded one in the next test would clash with.
constexpr bool instrumented = true;
#else
constexpr bool instrumented = false;
#endif

TEST(Failures, MemoryThatCannotBeHadEndsWithExitOneEvenUnderQuiet) {
  if (instrumented) GTEST_SKIP() << "the sanitizer owns malloc in this build";
  struct Case {
    const char* refused;
    std::string shown;
    int code;
  };
  const std::string memory = "\r\nNot enough memory\r\n";
  // The numbers are the sizes of the requests to refuse. Refusing 40000 alone is survived, but not
  // together with 5500 or with 25500, and refusing 40977 is enough by itself.
  const Case cases[] = {
      {"40977", memory, 1},
      {"40000,5500", memory, 1},
      {"40000,25500", memory, 1},
      {"40000", "", 0},  // both fall back to 5500-byte buffers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refused);
    BinaryRun t;
    t.write("A.vok", small_archive());
    // LD_PRELOAD puts the refusing library ahead of the C library in the child alone, so the test
    // program's own memory is not affected.
    const ProcessResult r = run_process(UNVOK_BINARY, {"A", "-q"}, "", t.folder.path(),
                                        {std::string("LD_PRELOAD=") + REFUSE_MEMORY,
                                         std::string("UNVOK_REFUSE_SIZES=") + c.refused});
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.output, c.shown);
    // A run that ends for want of memory must not leave an output file behind.
    EXPECT_EQ(t.exists("F.TXT"), c.code == 0);
  }
}

// No room at all under the file-size limit: the first write fails, and the
// message is shown under -q too.
TEST(Failures, WriteErrorWithNoRoomLeft) {
  BinaryRun t;
  t.write("A.vok", small_archive());
  t.make_folder("OUT");
  // The limit is set by a shell builtin and kept across exec, hence the shell. A write past it
  // raises SIGXFSZ, which by default kills the process, so exit code 1 with a message shows that
  // the program handles the failed write itself. The single quotes keep a path with spaces in one
  // piece.
  const std::string script = "ulimit -f 0 && exec '" + std::string(UNVOK_BINARY) + "' A OUT -q";
  const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "\r\nUnable to write to data file.\r\n");
}

// A folder in the file's place does not bring up the overwrite question, even without -o; the run
// goes straight to the create error. Under -q the name is left out and the hint stays.
TEST(Failures, OutputThatCannotBeCreatedIsNamedAndQuietShowsOnlyTheHint) {
  for (bool quiet : {false, true}) {
    BinaryRun t;
    t.write("A.vok", small_archive());
    t.make_folder("OUT/F.TXT");  // a folder where the file should go
    std::vector<std::string> args = {"A", "OUT"};
    if (quiet) args.push_back("-q");
    const ProcessResult r = t.run(args);
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output,
              quiet ? hint_text : banner + "\r\nUnable to create file: OUT/F.TXT" + hint_text);
  }
}

// Ends without a line end, as the answer is typed on the same line. Answers from standard input
// are not echoed, so in the expected output the next text follows directly.
const std::string question =
    "\r\nFile already exists: OUT/F.TXT\r\nDo you want to overwrite it (Y or N) ? ";
const std::string respond = "              Please respond Y or N  ? ";

TEST(Overwrite, AnswersOnStandardInput) {
  struct Case {
    const char* what;
    std::vector<std::string> switches;
    std::string answers;
    std::string shown;  // after the banner
    bool replaced;
    bool later_extracted;  // the entry after F.TXT
    int code;
  };
  const std::string line = extracting + "OUT/F.TXT";
  const std::string later = extracting + "OUT/LATER.TXT";
  // The first letter decides, in either case: "Yes" is yes and "nope" is no. In the repeating row
  // "maybe", the empty line and "A" each bring one more request before "Y" is taken, hence three.
  // A typed no and the end of input both end the run, but with exit codes 0 and 1.
  const Case cases[] = {
      {"yes", {}, "y\n", question + line + later, true, true, 0},
      {"Yes word", {}, "Yes\n", question + line + later, true, true, 0},
      {"no ends the run", {}, "N\n", question, false, false, 0},
      {"no word", {}, "nope\n", question, false, false, 0},
      {"other answers repeat",
       {},
       "maybe\n\nA\nY\n",
       question + respond + respond + respond + line + later,
       true,
       true,
       0},
      {"end of input answers no", {}, "", question, false, false, 1},
      {"end of input after a bad answer", {}, "x\n", question + respond, false, false, 1},
      {"overwrite switch asks nothing", {"-o"}, "", line + later, true, true, 0},
      {"quiet asks nothing and ends", {"-q"}, "y\n", "", false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    ArchiveBuilder b;
    // The second entry shows whether the run went on after the answer or ended with it.
    b.stored("F.TXT", "new text").stored("LATER.TXT", "later").end();
    t.write("A.vok", b.bytes());
    t.make_folder("OUT");
    t.write("OUT/F.TXT", to_bytes("old"));
    std::vector<std::string> args = {"A", "OUT"};
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    const ProcessResult r = t.run(args, c.answers);
    EXPECT_EQ(r.exit_code, c.code);
    const bool quiet = !c.switches.empty() && c.switches[0] == "-q";
    EXPECT_EQ(r.output, quiet ? c.shown : banner + c.shown);
    // Without a yes the old contents must survive, so the file may not be opened for writing
    // before the question is settled.
    EXPECT_EQ(t.text("OUT/F.TXT"), c.replaced ? "new text" : "old");
    EXPECT_EQ(t.exists("OUT/LATER.TXT"), c.later_extracted);
  }
}

// The expected times are seconds in UTC, so the time zone is fixed for the test and put back
// afterwards for the other tests in this process.
class Dates : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    // Copied before setenv, which may make the pointer from getenv invalid.
    if (tz != nullptr) saved_ = tz;
    // Tells a TZ that was not set from one set to an empty string; TearDown removes the first and
    // restores the second.
    had_ = tz != nullptr;
    ::setenv("TZ", "UTC", 1);
  }
  void TearDown() override {
    if (had_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
  }
  std::string saved_;
  bool had_ = false;
};

TEST_F(Dates, StoredDateBecomesTheModificationTimeAndAccessTimeIsLeft) {
  BinaryRun t;
  ArchiveBuilder b;
  b.stored("OLD.TXT", to_bytes("o"), dos_date(2010, 1, 1), dos_time(12, 30, 0));
  b.stored("LEAP.TXT", to_bytes("l"), dos_date(2000, 2, 29), dos_time(23, 59, 58));
  // 2001 was not a leap year, so this day does not exist. The entry after it has month 0 and day
  // 0, which is no date either.
  b.stored("BAD.TXT", to_bytes("b"), dos_date(2001, 2, 29), dos_time(1, 0, 0));
  b.stored("ZERO.TXT", to_bytes("z"), 0, 0);
  b.end();
  t.write("A.vok", b.bytes());
  t.make_folder("OUT");
  // An existing file, replaced through -o, must get the stored date just as a new one does.
  t.write("OUT/OLD.TXT", to_bytes("replaced"));
  const std::time_t before = std::time(nullptr);
  const ProcessResult r = t.run({"A", "OUT", "-o"});
  ASSERT_EQ(r.exit_code, 0);
  struct stat st;
  ASSERT_EQ(::stat((t.folder / "OUT/OLD.TXT").c_str(), &st), 0);
  // Midnight of that day is 1262304000, and 12:30 adds 45000 seconds.
  EXPECT_EQ(st.st_mtime, 1262349000);  // 2010-01-01 12:30:00
  // Had the stored date been used for both times, this would be in 2010. The five seconds allow
  // for small differences between the clock and the file system.
  EXPECT_GE(st.st_atime, before - 5);  // untouched by the date
  ASSERT_EQ(::stat((t.folder / "OUT/LEAP.TXT").c_str(), &st), 0);
  // Two seconds before 1 March, 951868800. DOS times count in steps of two seconds, so the even 58
  // is kept exactly.
  EXPECT_EQ(st.st_mtime, 951868798);  // 2000-02-29 23:59:58
  for (const char* name : {"OUT/BAD.TXT", "OUT/ZERO.TXT"}) {
    ASSERT_EQ(::stat((t.folder / name).c_str(), &st), 0);
    EXPECT_GE(st.st_mtime, before - 5) << name;  // no valid date: left as made
  }
}

TEST(Names, CraftedNamesAreDamagedAndNothingIsMadeOutsideTheTarget) {
  struct Case {
    const char* what;
    // The raw name field of the header, thirteen bytes with the ending zero. The sixteen letters
    // of the "unterminated" row are more than it can hold.
    std::array<std::uint8_t, 13> name;
    int method;
  };
  const Case cases[] = {
      {"two dots", name_field(".."), 30},
      {"two dots file", name_field(".."), 2},
      {"slash", name_field("a/b"), 2},
      {"slash dir", name_field("../x"), 30},
      {"backslash", name_field("a\\b"), 2},
      {"drive", name_field("c:x"), 2},
      {"unterminated", name_field("ABCDEFGHIJKLMNOP"), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    // The target lies two levels down, so a file that climbed out of it by one or two levels would
    // still show in the listing.
    t.make_folder("T/OUT");
    ArchiveBuilder b;
    // Length and checksum are right for the data "x", which leaves the name as the one reason to
    // refuse the entry.
    b.header(static_cast<std::uint8_t>(c.method), c.name, 1, crc16(to_bytes("x")));
    // The good entry after the bad one must not be extracted either, as the listing below shows.
    b.raw(to_bytes("x")).stored("F.TXT", "f").end();
    t.write("T/A.vok", b.bytes());
    const ProcessResult r = run_process(UNVOK_BINARY, {"A", "OUT"}, "", t.folder / "T");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, banner + damaged_text + hint_text);
    EXPECT_EQ(t.listing(), (std::vector<std::string>{"T", "T/A.vok", "T/OUT"}));
  }
  BinaryRun t;
  t.make_folder("OUT");
  // An end of folder with no folder open would lead out of the target, so it counts as damage and
  // the entry after it is not extracted.
  t.write("A.vok", ArchiveBuilder().end_directory().stored("F.TXT", "f").end().bytes());
  const ProcessResult r = t.run({"A", "OUT"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, banner + damaged_text + hint_text);
  EXPECT_EQ(t.listing(), (std::vector<std::string>{"A.vok", "OUT"}));
}

TEST(Names, OverlongPasswordKeepsTheFirst127Characters) {
  const std::string password(127, 'P');
  BinaryRun t;
  t.write("A.vok",
          ArchiveBuilder().garble(password).stored("F.TXT", std::string(300, 'x')).end().bytes());
  // 132 characters are typed and the last five must be dropped, since the archive was garbled with
  // the first 127. The 300 bytes of data are longer than the password, so its end is put to use as
  // well.
  const ProcessResult r = t.run({"A", "-g" + password + "EXTRA", "-q"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(t.text("F.TXT"), std::string(300, 'x'));
}

}  // namespace
}  // namespace vok_test
