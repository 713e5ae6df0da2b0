// Self-extraction: a copy of the built program with its ConfigBlock patched
// (self_extract 1, archive_offset = the program's size) and an archive
// appended runs with no arguments, or with only a target path.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

Bytes program_bytes() { return read_file(UNVOK_BINARY); }

const Bytes shipped_block = {0x7B, 0, 0, 0, 0, 0, 0x80, 0x04, 0x99, 0x01, 0x7D};

TEST(SelfExtract, TheConfigBlockIsInTheProgramOnce) {
  const Bytes program = program_bytes();
  const auto first =
      std::search(program.begin(), program.end(), shipped_block.begin(), shipped_block.end());
  ASSERT_NE(first, program.end());
  EXPECT_EQ(std::search(first + 1, program.end(), shipped_block.begin(), shipped_block.end()),
            program.end());
}

// Writes the patched program with the archive appended as folder/SFX.
std::string make_self_extractor(const BinaryRun& t, const Bytes& archive, std::uint8_t quiet) {
  Bytes program = program_bytes();
  if (program.size() > 0xFFFF) return "";
  const auto at =
      std::search(program.begin(), program.end(), shipped_block.begin(), shipped_block.end());
  if (at == program.end()) return "";
  at[1] = quiet;
  at[3] = 1;  // self_extract
  at[4] = static_cast<std::uint8_t>(program.size() & 0xFF);
  at[5] = static_cast<std::uint8_t>(program.size() >> 8);
  program.insert(program.end(), archive.begin(), archive.end());
  t.write("SFX", program);
  const std::string path = t.folder / "SFX";
  ::chmod(path.c_str(), 0755);
  return path;
}

// The release builds are stripped, so the program stays within reach of the
// 16-bit archive offset; the others keep their symbols and may not.
TEST(SelfExtract, ReleaseProgramIsWithinReachOfTheArchiveOffset) {
  if (!UNVOK_STRIPPED) GTEST_SKIP() << "not a release build: the program keeps its symbols";
  EXPECT_LE(program_bytes().size(), 0xFFFFu);
}

TEST(SelfExtract, PatchedCopyWithAnAppendedArchiveExtractsIt) {
  const Bytes program = program_bytes();
  if (program.size() > 0xFFFF && !UNVOK_STRIPPED) {
    GTEST_SKIP() << "this build of the program is " << program.size()
                 << " bytes, beyond a 16-bit archive offset (a build with symbols)";
  }
  ArchiveBuilder b;
  b.stored("F.TXT", "from myself").directory("D").packed("G.BIN", runs(2000)).end();
  BinaryRun t;
  const std::string sfx = make_self_extractor(t, b.bytes(), 0);
  ASSERT_FALSE(sfx.empty());
  const ProcessResult r = run_process(sfx, {}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_EQ(r.output, banner + extracting + "F.TXT" + extracting + "D/G.BIN");
  EXPECT_EQ(t.text("F.TXT"), "from myself");
  EXPECT_EQ(t.read("D/G.BIN"), runs(2000));

  // The first word is the target path; the quiet default comes from the block.
  BinaryRun u;
  u.make_folder("OUT");
  const std::string quiet_sfx = make_self_extractor(u, b.bytes(), 1);
  const ProcessResult q = run_process(quiet_sfx, {"OUT"}, "", u.folder.path());
  EXPECT_EQ(q.exit_code, 0);
  EXPECT_EQ(q.output, "");
  EXPECT_EQ(u.text("OUT/F.TXT"), "from myself");
}

// A self-extractor whose block makes it quiet still answers --help and
// --version, and extracts nothing for them.
TEST(SelfExtract, QuietSelfExtractorAnswersHelpAndVersion) {
  const Bytes program = program_bytes();
  if (program.size() > 0xFFFF && !UNVOK_STRIPPED) {
    GTEST_SKIP() << "this build of the program is " << program.size()
                 << " bytes, beyond a 16-bit archive offset (a build with symbols)";
  }
  BinaryRun t;
  const std::string sfx =
      make_self_extractor(t, ArchiveBuilder().stored("F.TXT", "from myself").end().bytes(), 1);
  ASSERT_FALSE(sfx.empty());
  const ProcessResult h = run_process(sfx, {"--help"}, "", t.folder.path());
  EXPECT_EQ(h.exit_code, 0);
  EXPECT_TRUE(starts_with(h.output, "\r\nUsage:  unvok ")) << h.output;
  const ProcessResult v = run_process(sfx, {"--version"}, "", t.folder.path());
  EXPECT_EQ(v.exit_code, 0);
  EXPECT_EQ(v.output, "unvok " UNVOK_VERSION "\r\n");
  EXPECT_FALSE(t.exists("F.TXT"));
}

}  // namespace
}  // namespace vok_test
