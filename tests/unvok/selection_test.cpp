// Choosing entries, standard output and input and folder dates over the
// in-memory services, where the order of the calls shows: a folder is made
// only for what is taken and dated after its last file, the data of -p goes
// to standard output with the messages moved away, "-" reads standard input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "support/in_process.h"

namespace vok_test {
namespace {

constexpr std::uint16_t sub_date = dos_date(1999, 12, 31);
constexpr std::uint16_t sub_time = dos_time(23, 59, 58);

// A directory entry whose header carries its own date and time.
ArchiveBuilder& dated_directory(ArchiveBuilder& b, const char* name) {
  std::array<std::uint8_t, 13> field{};
  std::copy(name, name + std::char_traits<char>::length(name), field.begin());
  return b.header(30, field, 0, 0, sub_date, sub_time);
}

Bytes tree() {
  ArchiveBuilder b;
  b.stored("A.TXT", "a");
  dated_directory(b, "SUB").stored("IN.TXT", "in").stored("IN.BIN", "bin");
  dated_directory(b, "SKIP").stored("X.BIN", "x").end_directory();
  b.end_directory().stored("B.TXT", "b").end();
  return b.bytes();
}

// Position of the first log line that is exactly this, or the log's size.
std::size_t line_of(const MemoryServices& sys, const std::string& line) {
  const auto& log = sys.log();
  return static_cast<std::size_t>(std::find(log.begin(), log.end(), line) - log.begin());
}

TEST(Selection, FoldersAreMadeForWhatIsTakenAndDatedAfterTheirLastFile) {
  InProcessRun r(tree(), {"-i*.TXT"});
  r.go();
  EXPECT_EQ(r.code, 0) << r.sys.console();
  EXPECT_TRUE(r.sys.has_directory("OUT/SUB"));
  EXPECT_FALSE(r.sys.has_directory("OUT/SUB/SKIP"));
  EXPECT_FALSE(r.has("SUB/IN.BIN"));
  EXPECT_EQ(r.out("SUB/IN.TXT"), Bytes({'i', 'n'}));
  const MemoryServices::File* dated = r.sys.directory_date("OUT/SUB");
  ASSERT_NE(dated, nullptr);
  EXPECT_EQ(dated->date, sub_date);
  EXPECT_EQ(dated->time, sub_time);
  EXPECT_EQ(r.sys.directory_date("OUT/SUB/SKIP"), nullptr);
  // Made just before its file, dated after it and before B.TXT.
  const std::size_t made = line_of(r.sys, "mkdir OUT/SUB");
  const std::size_t file = line_of(r.sys, "open OUT/SUB/IN.TXT");
  const std::size_t date = line_of(r.sys, "date folder OUT/SUB");
  const std::size_t after = line_of(r.sys, "open OUT/B.TXT");
  EXPECT_LT(made, file);
  EXPECT_LT(file, date);
  EXPECT_LT(date, after);
  EXPECT_LT(after, r.sys.log().size());
}

TEST(Selection, StandardOutputTakesTheDataAndStandardInputTheArchive) {
  InProcessRun r(Bytes{}, {"-p", "-i*.BIN"});
  r.sys.set_arguments({"unvok", "-", "-p", "-i*.BIN"});
  r.sys.add_file(MemoryServices::standard_input_name, tree());
  r.go();
  EXPECT_EQ(r.code, 0) << r.sys.console();
  EXPECT_TRUE(r.sys.messages_on_error());
  const MemoryServices::File* out = r.sys.file(MemoryServices::standard_output_name);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(out->bytes, Bytes({'b', 'i', 'n', 'x'}));
  EXPECT_FALSE(out->dated);
  EXPECT_FALSE(r.sys.has_directory("OUT/SUB"));
  for (const std::string& line : r.sys.log()) {
    EXPECT_NE(line.rfind("open ", 0), 0u) << line;
    EXPECT_NE(line.rfind("open_archive A.VOK", 0), 0u) << line;
  }
}

}  // namespace
}  // namespace vok_test
