// The independent fixture archives (tests/data/vok) extracted by the built
// program and compared with the expected files. On a mismatch the actual file
// is kept beside the expected one as NAME-ACTUAL.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

// Each test makes a new BinaryRun with an OUT folder, runs the built program in that run's folder
// on one archive, then checks the exit code before the extracted files. The plain contents are
// stored once under expected, so outputs of different methods are held against the same file, in
// full or cut to a prefix. Mismatched contents pass through expect_same, which reports without
// ending the test, so the remaining files are still compared.
const std::string fixtures = UNVOK_FIXTURES;

Bytes expected_file(const std::string& name) { return read_file(fixtures + "/expected/" + name); }

// Compares one extracted file; keeps the actual bytes on a mismatch.
void expect_same(const BinaryRun& t, const std::string& extracted, const Bytes& expected,
                 const std::string& label) {
  const Bytes actual = t.read(extracted);
  if (actual == expected) return;
  std::size_t first = 0;
  // When one side is a prefix of the other, this stops at the shorter length: 3000 matching bytes
  // against 5000 give 3000.
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) {
    ++first;
  }
  // The label, unlike the extracted path, has no folder part and keeps the method number, so
  // PROSE2.TXT and PROSE8.TXT leave separate files.
  const std::string keep = fixtures + "/expected/" + label + "-ACTUAL";
  write_file(keep, actual);
  ADD_FAILURE() << extracted << ": " << actual.size() << " bytes, expected " << expected.size()
                << "; first difference at byte " << first << " (kept " << keep << ")";
}

// n must not exceed b.size(), or the end iterator is out of range.
Bytes prefix(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); }

TEST(Fixtures, EveryMethodArchiveMatchesTheExpectedFiles) {
  BinaryRun t;
  t.make_folder("OUT");
  const ProcessResult r =
      run_process(UNVOK_BINARY, {fixtures + "/every-method.vok", "OUT"}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(starts_with(r.output, banner + "\r\nExtracting Sample archive of every method"))
      << r.output;
  const char* stems[] = {"PROSE", "RUNS", "NOISE", "EMPTY", "ONE"};
  const char* types[] = {".TXT", ".BIN", ".BIN", ".DAT", ".DAT"};
  for (const char* method : {"2", "3", "8", "9", "10"}) {
    for (int k = 0; k < 5; ++k) {
      // Stem 0 with method 8 gives PROSE8.TXT, compared with PROSE.TXT.
      const std::string name = std::string(stems[k]) + method + types[k];
      SCOPED_TRACE(name);
      ASSERT_TRUE(t.exists("OUT/" + name));
      expect_same(t, "OUT/" + name, expected_file(std::string(stems[k]) + types[k]), name);
    }
  }
  expect_same(t, "OUT/SUB/INNER.TXT", prefix(expected_file("PROSE.TXT"), 3000), "INNER.TXT");
  EXPECT_EQ(t.text("OUT/AFTER.TXT"), "after the directory\r\n");
}

TEST(Fixtures, GarbledArchiveWithItsPasswordMatchesTheExpectedFiles) {
  // Neither the case of the switch nor that of the password may change the result.
  for (const std::string& typed : {std::string("-gSecret"), std::string("-GSECRET")}) {
    SCOPED_TRACE(typed);
    BinaryRun t;
    t.make_folder("OUT");
    const ProcessResult r =
        run_process(UNVOK_BINARY, {typed, fixtures + "/garbled.vok", "OUT"}, "", t.folder.path());
    EXPECT_EQ(r.exit_code, 0) << r.output;
    const Bytes first = prefix(expected_file("PROSE.TXT"), 5000);
    for (const char* name : {"G2.TXT", "G3.TXT", "G8.TXT", "G9.TXT", "G10.TXT"}) {
      SCOPED_TRACE(name);
      ASSERT_TRUE(t.exists(std::string("OUT/") + name));
      expect_same(t, std::string("OUT/") + name, first, name);
    }
  }
}

TEST(Fixtures, GarbledArchiveWithoutThePasswordFailsItsFirstCrc) {
  BinaryRun t;
  t.make_folder("OUT");
  const ProcessResult r =
      run_process(UNVOK_BINARY, {fixtures + "/garbled.vok", "OUT"}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 1);
  // Equality, not a prefix match, proves that nothing is reported after the first failed file.
  EXPECT_EQ(r.output, banner + extracting + "OUT/G2.TXT" + crc_text);
}

}  // namespace
}  // namespace vok_test
