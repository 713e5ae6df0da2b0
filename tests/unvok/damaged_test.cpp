// Damaged and cut archives, names that are not plain, and the failures of
// the services, run in-process: the right message, exit code and closing
// hint, nothing created outside the target, no crash.
#include <gtest/gtest.h>

#include "support/in_process.h"

namespace vok_test {
namespace {

// Each bad name stands between two good entries. The first must be extracted and the last must
// not, which shows that the run ends at the bad name and does not pass over it.
TEST(Damaged, NamesThatAreNotPlainEndTheRunWithNothingOutsideTheTarget) {
  struct Case {
    const char* what;
    // The field holds 13 bytes, so a plain name has at most 12 characters and a zero.
    // "ABCDEFGHIJKLM" fills all 13 and leaves no terminator.
    std::array<std::uint8_t, 13> name;
  };
  const Case cases[] = {
      {"two dots", name_field("..")},
      {"one dot", name_field(".")},
      {"empty", name_field("")},
      {"slash", name_field("a/b")},
      {"backslash", name_field("a\\b")},
      {"drive mark", name_field("c:x")},
      {"absolute", name_field("/etc/x")},
      {"unterminated", name_field("ABCDEFGHIJKLM")},
      {"control byte 0x01", name_field("A\x01.TXT")},
      {"escape sequence", name_field("\x1b[2J.TXT")},
      {"line end", name_field("A\r\n.TXT")},
      {"control byte 0x1F", name_field("\x1f")},
      {"delete 0x7F", name_field("A\x7f")},
  };
  for (int method : {2, 30}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " method " + std::to_string(method));
      ArchiveBuilder b;
      b.stored("OK.TXT", "ok");
      // The CRC is the right one for the three data bytes, so only the name can end the run.
      b.header(static_cast<std::uint8_t>(method), c.name, 3, crc16(to_bytes("bad")));
      b.raw(to_bytes("bad")).stored("LATER.TXT", "later").end();
      InProcessRun r(b.bytes());
      r.go();
      EXPECT_EQ(r.code, 1);
      EXPECT_EQ(r.sys.refused(), 0);
      EXPECT_EQ(r.output_files(), 1);
      EXPECT_EQ(r.sys.files().size(), 2u);  // the archive and OK.TXT
      EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/OK.TXT" + damaged_text + hint_text);
    }
  }
}

TEST(Damaged, EndOfDirectoryAtTheRootIsDamaged) {
  ArchiveBuilder b;
  // D is opened and closed, which brings the depth back to the root, so the second end has no
  // directory to close. X.TXT behind it must stay unextracted.
  b.directory("D").end_directory().end_directory().stored("X.TXT", "x").end();
  InProcessRun r(b.bytes(), {"-q"});
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.has("X.TXT"));
  EXPECT_EQ(r.sys.console(), hint_text);  // quiet: the hint alone
}

TEST(Damaged, BadMarkersAndMethodsShowTheDamagedMessage) {
  // These method numbers are not accepted. The header around them is complete and its data byte
  // follows, so the run ends because of the method, before an extracting line is shown.
  for (int method : {1, 4, 5, 7, 11, 19, 32, 33, 35, 100, 255}) {
    SCOPED_TRACE(method);
    ArchiveBuilder b;
    b.header(static_cast<std::uint8_t>(method), name_field("M.TXT"), 1, 0).raw({'m'}).end();
    InProcessRun r(b.bytes());
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sys.console(), banner + damaged_text + hint_text);
    EXPECT_EQ(r.output_files(), 0);
  }
  ArchiveBuilder b;
  b.stored("A.TXT", "a").raw({0x1B, 0x00});
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/A.TXT" + damaged_text + hint_text);
}

TEST(Damaged, EmptyArchiveAndOneEndingAtAnEntryBoundaryShowTheHintAlone) {
  ArchiveBuilder b;
  b.stored("A.TXT", "a");
  // Where the next header should be, these leave no byte, the marker alone, and no byte after the
  // 30 of A.TXT. With less than a marker and a method to read, the archive counts as ended early,
  // not as damaged.
  for (const Bytes& archive : {Bytes{}, Bytes{0x1A}, b.bytes()}) {
    InProcessRun r(archive);
    r.go();
    EXPECT_EQ(r.code, 1);
    const std::string before = archive.size() > 1 ? extracting + "OUT/A.TXT" : "";
    EXPECT_EQ(r.sys.console(), banner + before + hint_text);
  }
}

// The archive cut at every offset: each run ends with exit 1 and one of the
// expected endings, and never touches anything outside the target.
TEST(Damaged, ArchiveCutAtAnyOffsetEndsCleanly) {
  ArchiveBuilder b;
  b.info(20, "info").stored("A.TXT", "first file").directory("D");
  b.packed("B.BIN", runs(300)).end_directory().stored("C.TXT", "c").end();
  const Bytes whole = b.bytes();
  // The longest prefix stops two bytes short, before the end marker, so no cut archive is complete
  // and exit 1 holds for each.
  for (std::size_t cut = 0; cut + 1 < whole.size(); ++cut) {
    SCOPED_TRACE(cut);
    InProcessRun r(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sys.refused(), 0);
    const std::string& console = r.sys.console();
    // A cut inside file data can end in the CRC message, which carries no hint; the other endings
    // close with the hint. The size test comes first because the unsigned subtraction would wrap
    // on a shorter console text.
    const bool crc =
        console.size() >= crc_text.size() &&
        console.compare(console.size() - crc_text.size(), crc_text.size(), crc_text) == 0;
    const bool hint =
        console.size() >= hint_text.size() &&
        console.compare(console.size() - hint_text.size(), hint_text.size(), hint_text) == 0;
    EXPECT_TRUE(crc || hint) << console;
  }
  InProcessRun r(whole);
  r.go();
  EXPECT_EQ(r.code, 0);
}

// Random damage to a few bytes anywhere: every run ends through the exit step
// with 0 or 1 and creates nothing outside the target (the sanitizer build
// checks the memory accesses).
TEST(Damaged, CorruptedBytesNeverCrashOrEscapeTheTarget) {
  ArchiveBuilder b;
  b.info(20, "info").stored("A.TXT", "first file").directory("D").info(21, "inner");
  b.packed("B.BIN", runs(3000)).end_directory().stored("C.TXT", noise(300)).end();
  const Bytes whole = b.bytes();
  std::uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
  for (int round = 0; round < 400; ++round) {
    Bytes damaged = whole;
    const int changes = 1 + static_cast<int>(next() % 4);
    for (int k = 0; k < changes; ++k) {
      damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
    }
    // Damage can turn one name into that of an earlier file; -o lets it be replaced.
    InProcessRun r(damaged, {"-o"});
    r.go();
    // Exit 0 is possible: a new byte may equal the old one or fall where no check covers it.
    EXPECT_TRUE(r.code == 0 || r.code == 1) << round;
    EXPECT_EQ(r.sys.refused(), 0) << round;
  }
}

TEST(Damaged, CutInsideAnEntryFinishesItAndFailsItsCrc) {
  ArchiveBuilder b;
  b.stored("BIG.BIN", noise(50000)).end();
  Bytes cut = b.bytes();
  // The 29-byte header leaves 29971 data bytes in the 30000, and these are written although the
  // entry promises 50000.
  cut.resize(30000);
  InProcessRun r(cut);
  r.go();
  EXPECT_EQ(r.code, 1);
  const Bytes data = noise(50000);
  EXPECT_EQ(r.out("BIG.BIN"), Bytes(data.begin(), data.begin() + 30000 - 29));
  EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/BIG.BIN" + crc_text);
}

// Passing over an entry whose data runs past the end of the archive finds the
// end at the next header; the header passed over is never read again.
TEST(Damaged, SkipEntryRunningPastTheEndFindsTheEnd) {
  // Only 50 data bytes follow the header. The largest size would be -1 as a signed 32-bit number,
  // so a wrapped sum would step back into the archive.
  for (std::uint32_t size : {100u, 30000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(size);
    ArchiveBuilder b;
    b.stored("A.TXT", "a").header(25, name_field(""), size, 0).raw(noise(50));
    InProcessRun r(b.bytes(), {"-q"});
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sys.console(), hint_text);
  }
}

TEST(Damaged, HeaderCutShortAfterItsMethodIsDamaged) {
  ArchiveBuilder b;
  // Four bytes hold the marker and the method but not the whole 29-byte header, so the damaged
  // message precedes the hint.
  b.stored("A.TXT", "a").raw({0x1A, 0x02, 'B', 0});
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/A.TXT" + damaged_text + hint_text);
}

TEST(Failures, MemoryThatCannotBeHadEndsBeforeTheBanner) {
  struct Case {
    const char* what;
    int fail_number;
    std::vector<std::size_t> fail_sizes;
  };
  // Requests run in the order work area, output at 40000, input at 40000; 5500 and 25500 are the
  // smaller retries. Number 0 makes none fail by count, and number 3 is the first input request.
  const Case cases[] = {
      {"work area", 1, {}},
      {"both output sizes", 0, {40000, 5500}},
      {"both input blocks", 0, {25500, 40000}},
      {"output again at 5500 after the input failed", 3, {5500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(ArchiveBuilder().end().bytes(), {"-q"});
    r.sys.fail_reservation_number(c.fail_number);
    for (std::size_t s : c.fail_sizes) r.sys.fail_reservation_size(s);
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sys.console(), "\r\nNot enough memory\r\n");
  }
}

TEST(Failures, ReadErrorEndsAtOnceWithoutTheHint) {
  ArchiveBuilder b;
  b.stored("BIG.BIN", noise(50000)).end();
  InProcessRun r(b.bytes(), {"-q"});
  // The first load takes exactly 20000 bytes, so the second load is the one that fails.
  r.sys.fail_read_after(20000);
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sys.console(), "\r\nUnable to read compressed file\r\n");
}

TEST(Failures, WriteErrorEndsAtOnceWithoutTheHint) {
  ArchiveBuilder b;
  b.stored("BIG.BIN", noise(50000)).stored("NEXT.TXT", "n").end();
  InProcessRun r(b.bytes(), {"-q"});
  r.sys.fail_write_after(10000);
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(r.has("NEXT.TXT"));
  EXPECT_EQ(r.sys.console(), "\r\nUnable to write to data file.\r\n");
}

TEST(Failures, OutputThatCannotBeCreatedNamesTheFile) {
  ArchiveBuilder b;
  b.stored("F.TXT", "f").end();
  InProcessRun r(b.bytes());
  r.sys.add_directory("OUT/F.TXT");  // a folder stands where the file should go
  r.go();
  EXPECT_EQ(r.code, 1);
  // Unlike a read or write error, a failed creation is followed by the hint.
  EXPECT_EQ(r.sys.console(), banner + "\r\nUnable to create file: OUT/F.TXT" + hint_text);
}

TEST(Failures, NestingDeeperThanTheNameRoomCannotBeCreated) {
  ArchiveBuilder b;
  // Each level adds 13 characters with its separator, 260 in all, more than the path has room for.
  for (int i = 0; i < 20; ++i) b.directory("ABCDEFGHIJKL");
  b.stored("F.TXT", "f").end();
  InProcessRun r(b.bytes(), {"-q"});
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sys.refused(), 0);
  EXPECT_FALSE(r.has("F.TXT"));
  EXPECT_EQ(r.sys.console(), hint_text);
  // The levels that fit were made.
  EXPECT_TRUE(r.sys.has_directory("OUT/ABCDEFGHIJKL/ABCDEFGHIJKL"));
}

}  // namespace
}  // namespace vok_test
