// The whole extractor in-process: methods 2 and 3, directories, dates,
// information entries, passing over entries, headers across the buffer end,
// large entries, passwords and the CRC check.
#include <gtest/gtest.h>

#include "support/in_process.h"

namespace vok_test {
namespace {

// Names given to r.out and r.has are relative to the target folder, while r.sys takes the full
// path with OUT/ in front.
TEST(Extract, StoredAndPackedFilesAreByteExactWithTheirDates) {
  const Bytes text = to_bytes("Hello, VOK.\r\nSecond line\r\n");
  const Bytes data = runs(5000);
  ArchiveBuilder b;
  // DOS times count seconds in steps of two, so the seconds used here are even and come back
  // exactly.
  b.stored("A.TXT", text, dos_date(1999, 12, 31), dos_time(23, 59, 58));
  b.packed("B.BIN", data, dos_date(2010, 1, 1), dos_time(12, 30, 4));
  b.stored("EMPTY.DAT", Bytes{});
  b.end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out("A.TXT"), text);
  EXPECT_EQ(r.out("B.BIN"), data);
  // A zero-byte entry must still create its file, so existence is asserted apart from the content.
  ASSERT_TRUE(r.has("EMPTY.DAT"));
  EXPECT_TRUE(r.out("EMPTY.DAT").empty());
  const auto* a = r.sys.file("OUT/A.TXT");
  EXPECT_TRUE(a->dated);
  EXPECT_EQ(a->date, dos_date(1999, 12, 31));
  EXPECT_EQ(a->time, dos_time(23, 59, 58));
  EXPECT_EQ(r.sys.file("OUT/B.BIN")->time, dos_time(12, 30, 4));
  // The whole console is compared, so an extra message or a changed order of entries fails here as
  // well.
  EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/A.TXT" + extracting + "OUT/B.BIN" +
                                 extracting + "OUT/EMPTY.DAT");
  EXPECT_EQ(r.sys.open_handles(), 1);  // the archive, left to the system
}

// An archive without files is no error: the banner is the only output and the exit code stays 0.
TEST(Extract, OnlyTheEndMarkerExtractsNothingAndSucceeds) {
  InProcessRun r(ArchiveBuilder().end().bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.output_files(), 0);
  EXPECT_EQ(r.sys.console(), banner);
}

TEST(Extract, NestedDirectoriesAndTheirEnds) {
  ArchiveBuilder b;
  // Each directory end goes up one level only: after B closes the next file lands in OUT/A, and
  // after A closes in OUT itself.
  b.directory("A").directory("B").stored("IN_B.TXT", "b").end_directory();
  b.stored("IN_A.TXT", "a").end_directory().stored("TOP.TXT", "t");
  b.directory("OPEN").stored("X.TXT", "x");  // left open at the end
  b.end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_TRUE(r.sys.has_directory("OUT/A"));
  EXPECT_TRUE(r.sys.has_directory("OUT/A/B"));
  EXPECT_EQ(r.sys.file_text("OUT/A/B/IN_B.TXT"), "b");
  EXPECT_EQ(r.sys.file_text("OUT/A/IN_A.TXT"), "a");
  EXPECT_EQ(r.sys.file_text("OUT/TOP.TXT"), "t");
  EXPECT_EQ(r.sys.file_text("OUT/OPEN/X.TXT"), "x");
  EXPECT_NE(r.sys.console().find(extracting + "OUT/A/B/IN_B.TXT"), std::string::npos);
}

TEST(Extract, InformationDescriptionsReplaceTheExtractingLine) {
  ArchiveBuilder b;
  b.info(20, "The archive");
  b.stored("ONE.TXT", "1");
  b.stored("TWO.TXT", "2");
  b.info(21, "About three");
  b.stored("THREE.TXT", "3");
  b.end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  // A description serves just the next file: TWO.TXT, which has none of its own, gets the usual
  // line again. Method 20 puts its text at the start of the line, method 21 indents it by three
  // spaces.
  EXPECT_EQ(r.sys.console(), banner + "\r\nExtracting The archive" + extracting + "OUT/TWO.TXT" +
                                 "\r\n   Extracting About three");
  EXPECT_EQ(r.sys.file_text("OUT/THREE.TXT"), "3");
}

// A record is a two-byte length, low byte first, then a type byte and the data; type 0 holds the
// text. So FF 7F 00 claims 32767 bytes where three exist. The 11 spaces expected after a line
// break are the width of "Extracting " with its space.
TEST(Extract, DescriptionsAreCutAt59CharactersShownSafelyAndOddRecordsShowNothing) {
  const std::string eighty(80, 'D');
  struct Case {
    const char* what;
    Bytes records;
    std::string shown;  // empty: no description, the file gets its line
  };
  // A record of another type has to be stepped over by its length, both to reach a text behind it
  // and to find that there is none.
  const Bytes other = ArchiveBuilder::info_record(1, to_bytes("not a text"));
  const Case cases[] = {
      {"eighty characters", ArchiveBuilder::info_record(0, to_bytes(eighty + '\0')),
       "\r\nExtracting " + eighty.substr(0, 59)},
      {"after another record",
       [&] {
         Bytes r = other;
         // The explicit length 7 keeps the closing zero byte, which a string built from the bare
         // literal would lose.
         const Bytes t = ArchiveBuilder::info_record(0, to_bytes(std::string("Second\0", 7)));
         r.insert(r.end(), t.begin(), t.end());
         return r;
       }(),
       "\r\nExtracting Second"},
      // An escape sequence, a bell, a backspace and a tab reach the terminal
      // as the code page's pictures for them, the upper half as its
      // characters; CR LF is a line break, the next line standing under the
      // text.
      {"control bytes",
       ArchiveBuilder::info_record(0,
                                   to_bytes(std::string("A\x1B[2J\x07\x08\xE1\t\r\nB\x7F\0", 14))),
       "\r\nExtracting A\xE2\x86\x90[2J\xE2\x80\xA2\xE2\x97\x98\xC3\x9F\xE2\x97\x8B\r\n" +
           std::string(11, ' ') + "B\xE2\x8C\x82"},
      {"no type-0 record", other, ""},
      {"empty payload", ArchiveBuilder::info_record(0, Bytes{}), ""},
      {"zero record length", Bytes{0, 0, 0, 'X', 0}, ""},
      {"record beyond the data", Bytes{0xFF, 0x7F, 0}, ""},
      {"text record shorter than its own length field", Bytes{2, 0, 0, 'X', 'Y', 0}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder b;
    b.info_records(20, c.records).stored("F.TXT", "f").end();
    InProcessRun r(b.bytes());
    r.go();
    // An odd record costs the description at most; the run still succeeds and the file behind it
    // is extracted.
    EXPECT_EQ(r.code, 0);
    const std::string line = c.shown.empty() ? extracting + "OUT/F.TXT" : c.shown;
    EXPECT_EQ(r.sys.console(), banner + line);
    EXPECT_EQ(r.sys.file_text("OUT/F.TXT"), "f");
  }
}

TEST(Extract, SkipEntriesArePassedOverInsideAndBeyondTheBuffer) {
  // BEFORE.TXT takes 35 bytes and the skip header 29, so a payload of 19000 ends at 19064, inside
  // the first load of 20000, while one of 20000 ends at 20064, just past it. 65536 no longer fits
  // in 16 bits, and 150000 spans several loads.
  for (std::size_t size : {std::size_t{0}, std::size_t{10}, std::size_t{19000}, std::size_t{20000},
                           std::size_t{65536}, std::size_t{150000}}) {
    SCOPED_TRACE(size);
    ArchiveBuilder b;
    b.stored("BEFORE.TXT", "before");
    b.skip(25, noise(size));
    b.skip(34, noise(7));
    b.stored("AFTER.TXT", "after");
    b.end();
    InProcessRun r(b.bytes());
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sys.file_text("OUT/BEFORE.TXT"), "before");
    EXPECT_EQ(r.sys.file_text("OUT/AFTER.TXT"), "after");
  }
}

TEST(Extract, SkipEntryBeyondTheBufferCostsOneSeekAndOneRead) {
  ArchiveBuilder b;
  b.skip(22, noise(100000)).stored("F.TXT", "f").end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  std::vector<std::string> reads;
  for (const auto& line : r.sys.log()) {
    // rfind with position 0 tests for a prefix. Writes and other calls in the log are left out, as
    // only the access to the archive counts here.
    if (line.rfind("read ", 0) == 0 || line.rfind("seek ", 0) == 0) reads.push_back(line);
  }
  // The first load holds the 29-byte header and 19971 bytes of the payload, so the seek goes
  // 100000 - 19971 = 80029 bytes forward. What remains is F.TXT with 29 + 1 bytes and the two-byte
  // end marker, the 32 bytes of the last read.
  const std::string forward = "seek " + std::to_string(100000 - (20000 - 29));
  EXPECT_EQ(reads, (std::vector<std::string>{"read 20000", forward, "read 32"}));
}

// The next header begins at every offset around the end of the first load
// (20000 bytes): wholly inside, straddling with any number of its bytes left
// behind (also only the marker and the method), or wholly beyond.
TEST(Extract, HeadersAcrossTheEndOfTheBufferAreReadAfterAReload) {
  const Bytes second = to_bytes("second file");
  // Up to 19971 the 29-byte header fits in the first load; at 19965 it ends at 19994, so that the
  // data is split instead. From 19972 to 19999 the header itself is split, with 28 bytes down to
  // one in the buffer, and from 20000 on it lies wholly in the next load.
  for (std::size_t header_at = 19965; header_at <= 20001; ++header_at) {
    SCOPED_TRACE(header_at);
    // The first entry starts at offset 0 with its own 29-byte header, so this size puts the second
    // header exactly at header_at.
    const Bytes first = noise(header_at - 29);
    ArchiveBuilder b;
    b.stored("FIRST.BIN", first).stored("SECOND.TXT", second);
    // The entries behind the split header show that the reading position is still right after the
    // reload.
    b.info(21, "about the third").stored("THIRD.TXT", "3").end();
    InProcessRun r(b.bytes());
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out("FIRST.BIN"), first);
    EXPECT_EQ(r.out("SECOND.TXT"), second);
    EXPECT_EQ(r.sys.file_text("OUT/THIRD.TXT"), "3");
  }
}

TEST(Extract, InformationEntryAcrossTheBufferEndShowsItsDescription) {
  for (std::size_t info_at = 19950; info_at <= 20001; info_at += 3) {
    SCOPED_TRACE(info_at);
    ArchiveBuilder b;
    b.stored("FIRST.BIN", noise(info_at - 29)).info(20, "straddling text");
    b.stored("NEXT.TXT", "n").end();
    InProcessRun r(b.bytes());
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.sys.console().find("\r\nExtracting straddling text"), std::string::npos);
    // The usual line must be absent: its presence would mean that the description was not tied to
    // the file after it.
    EXPECT_EQ(r.sys.console().find(extracting + "OUT/NEXT.TXT"), std::string::npos);
  }
}

TEST(Extract, LargeEntriesGoThroughSeveralLoadsAndPieces) {
  const Bytes big = noise(250000);
  const Bytes packed = runs(300000);
  ArchiveBuilder b;
  b.stored("BIG.BIN", big).packed("RUNS.BIN", packed).stored("LAST.TXT", "last").end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out("BIG.BIN"), big);
  EXPECT_EQ(r.out("RUNS.BIN"), packed);
  EXPECT_EQ(r.sys.file_text("OUT/LAST.TXT"), "last");
  // No write is larger than the output buffer.
  for (const auto& line : r.sys.log()) {
    if (line.rfind("write ", 0) == 0) {
      // The size is the last field of a write line in the log, hence the cut after the last space.
      EXPECT_LE(std::stoul(line.substr(line.rfind(' ') + 1)), 40000u) << line;
    }
  }
}

// Every way the reservations can fall back gives the same files.
TEST(Extract, ShortMemoryBufferSizesGiveIdenticalOutput) {
  const Bytes big = noise(60000);
  const Bytes packed = runs(90000);
  ArchiveBuilder b;
  b.stored("BIG.BIN", big).packed("RUNS.BIN", packed);
  // 0x90 is also the mark that starts a run in packed data, so here it has to come out as plain
  // data under each buffer size.
  b.packed("RUNS2.BIN", Bytes(20000, 0x90)).end();
  struct Case {
    const char* what;
    // Counted from 1; 0 refuses nothing.
    int fail_number;
    // Every request in order, the refused one included: when number 2 is refused, its 40000 is
    // followed by a second try with 5500, and then by the 40000 of the next buffer.
    std::vector<std::size_t> expected_sizes;
  };
  const Case cases[] = {
      {"all normal", 0, {40977, 40000, 40000}},
      {"output short", 2, {40977, 40000, 5500, 40000}},
      {"input short", 3, {40977, 40000, 40000, 5500, 25500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(b.bytes());
    r.sys.fail_reservation_number(c.fail_number);
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.sys.reservations(), c.expected_sizes);
    EXPECT_EQ(r.out("BIG.BIN"), big);
    EXPECT_EQ(r.out("RUNS.BIN"), packed);
    EXPECT_EQ(r.out("RUNS2.BIN"), Bytes(20000, 0x90));
  }
}

TEST(Extract, ARunAtTheStartOfAnEntryRepeatsTheLastByteOfThePreviousOne) {
  ArchiveBuilder b;
  // The count includes the byte already put out, so 0x04 adds three bytes and 0x03 in NEXT.BIN
  // adds two. The payload is given raw because it opens with a run that has no byte before it in
  // its own entry.
  b.file("START.BIN", 3, {0x90, 0x04}, crc16(Bytes{0, 0, 0}));  // program start: 0
  // The Z that ends this entry is the byte NEXT.BIN repeats. Clearing the last byte between
  // entries would turn ZZq into two zero bytes and a q, and fail its CRC.
  b.packed("LAST.BIN", to_bytes("xyZ"));
  b.file("NEXT.BIN", 3, {0x90, 0x03, 'q'}, crc16(to_bytes("ZZq")));
  b.end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out("START.BIN"), (Bytes{0, 0, 0}));
  EXPECT_EQ(r.sys.file_text("OUT/NEXT.BIN"), "ZZq");
}

TEST(Extract, PasswordUngarblesEveryEntryFromItsFirstCharacter) {
  const Bytes five = to_bytes("12345");  // ends in the middle of the password
  const Bytes more = runs(3000);
  // The archive is garbled with capitals, so each spelling works only if the typed password is
  // raised to upper case.
  for (const std::string& typed :
       {std::string("-gSecret"), std::string("-gSECRET"), std::string("-gsecret")}) {
    SCOPED_TRACE(typed);
    ArchiveBuilder b;
    b.info(20, "plain information").garble("SECRET");
    // FIVE.TXT uses up S, E, C, R and E; if the position ran on, MORE.BIN would begin with T
    // instead of S. Within BIG.BIN, which is larger than one load, the position must run on from
    // load to load.
    b.stored("FIVE.TXT", five).packed("MORE.BIN", more).stored("BIG.BIN", noise(45000));
    b.end();
    InProcessRun r(b.bytes(), {typed});
    r.go();
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out("FIVE.TXT"), five);
    EXPECT_EQ(r.out("MORE.BIN"), more);
    EXPECT_EQ(r.out("BIG.BIN"), noise(45000));
  }
}

TEST(Extract, OneCharacterPasswordXorsEveryByte) {
  const Bytes data = noise(30000);
  ArchiveBuilder b;
  b.garble("K").stored("D.BIN", data).end();
  // Offset 29 is the first data byte behind the header. This checks the builder before the
  // extractor runs, since data left plain by mistake would make the test meaningless.
  EXPECT_EQ(b.bytes()[29], data[0] ^ 'K');
  InProcessRun r(b.bytes(), {"-gk"});
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out("D.BIN"), data);
}

TEST(Extract, WrongOrMissingPasswordFailsTheCrcOfTheFirstFile) {
  ArchiveBuilder b;
  b.garble("SECRET").stored("A.TXT", "some text").stored("B.TXT", "more").end();
  // A bare -g has an empty password and ends just as a run without the switch does.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"-gWRONG"}, std::vector<std::string>{"-g"},
        std::vector<std::string>{}}) {
    InProcessRun r(b.bytes(), extra);
    r.go();
    EXPECT_EQ(r.code, 1);
    // The CRC is known only once the data has been written, so the garbled file is there, while
    // the next entry is not begun.
    EXPECT_TRUE(r.has("A.TXT"));
    EXPECT_FALSE(r.has("B.TXT"));
    EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/A.TXT" + crc_text);
  }
}

TEST(Extract, CrcMismatchStopsAfterTheBadFileWhichStaysDatedAndClosed) {
  ArchiveBuilder b;
  // file() takes the payload and the CRC as given, which allows a stated CRC that does not match
  // the data.
  b.file("BAD.TXT", 2, to_bytes("data"), 0x1234).stored("GOOD.TXT", "good").end();
  InProcessRun r(b.bytes(), {"-q"});
  r.go();
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.sys.file_text("OUT/BAD.TXT"), "data");
  // A failed check must not cut short the finishing of the file: its date is set all the same.
  EXPECT_TRUE(r.sys.file("OUT/BAD.TXT")->dated);
  EXPECT_FALSE(r.has("GOOD.TXT"));
  EXPECT_EQ(r.sys.open_handles(), 1);    // the archive; the output was closed
  EXPECT_EQ(r.sys.console(), crc_text);  // shown under quiet too, no hint
}

TEST(Extract, ZeroByteStoredEntryNeedsCrcZero) {
  ArchiveBuilder good;
  good.stored("E.DAT", Bytes{}).end();
  InProcessRun a(good.bytes());
  a.go();
  EXPECT_EQ(a.code, 0);
  ArchiveBuilder bad;
  // The CRC starts at 0 and no byte changes it, so a stated 1 can never match an empty entry.
  bad.file("E.DAT", 2, Bytes{}, 1).end();
  InProcessRun b(bad.bytes());
  b.go();
  EXPECT_EQ(b.code, 1);
  // The file is created before the check, so it exists even though the run fails.
  EXPECT_TRUE(b.has("E.DAT"));
}

}  // namespace
}  // namespace vok_test
