// The in-memory service layer itself: a layer made after others (whose map
// nodes, log lines, texts and file storage it reuses) starts as a fresh one,
// and archive reads follow the chosen sizes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/in_process.h"

namespace vok_test {
namespace {

// An archive that replaces an existing file after a yes, leaves an answer
// unread, makes a folder and fails one CRC.
Bytes busy_archive() {
  ArchiveBuilder b;
  b.stored("A.TXT", "new A\r\n").directory("SUB").method9("B.TXT", numbered_lines(20000, "in SUB"));
  b.file("C.TXT", 2, to_bytes("C with a wrong CRC"), 0x1234);
  return b.end_directory().end().bytes();
}

// With OUT/A.TXT there, the answers "y" and "n", and the archive read in
// small loads, so that the log has more lines than are kept for later layers.
void run_busy(InProcessRun& r) {
  r.sys.add_file("OUT/A.TXT", to_bytes("old A"));
  r.sys.set_load_sizes({31});
  r.sys.feed_answers("y\nn\n");
  r.go();
}

TEST(MemoryServices, LayerAfterOthersStartsFresh) {
  MemoryServices::FileMap files;
  std::string console;
  std::vector<std::string> log;
  {
    InProcessRun first(busy_archive());
    run_busy(first);
    ASSERT_EQ(first.code, 1);
    ASSERT_EQ(first.out("A.TXT"), to_bytes("new A\r\n"));
    files = first.sys.files();
    console = first.sys.console();
    log = first.sys.log();
  }
  {
    // Made right after a busy layer went, from what it left.
    MemoryServices fresh;
    EXPECT_TRUE(fresh.files().empty());
    EXPECT_FALSE(fresh.has_directory("OUT/SUB"));
    EXPECT_TRUE(fresh.log().empty());
    EXPECT_TRUE(fresh.console().empty());
    EXPECT_TRUE(fresh.reservations().empty());
    EXPECT_EQ(fresh.open_handles(), 0);
    char answer[8];
    EXPECT_EQ(fresh.read_answer(answer, sizeof answer), 0);  // no answers left over
  }
  // The same run again gives the same.
  InProcessRun again(busy_archive());
  run_busy(again);
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.sys.files(), files);
  EXPECT_EQ(again.sys.console(), console);
  EXPECT_EQ(again.sys.log(), log);
}

TEST(MemoryServices, ReadsFollowTheLoadSizes) {
  struct Case {
    std::vector<std::size_t> sizes;
    std::size_t repeat_from;
    std::vector<long> reads;
  };
  const Case cases[] = {
      {{5, 1, 2}, SIZE_MAX, {5, 1, 2, 2, 2}},  // the last size repeats
      {{5, 1, 2}, 1, {5, 1, 2, 1, 2}},         // from the second on, in turn
      {{5, 1, 2}, 0, {5, 1, 2, 5, 0}},         // all of them in turn, to the end
      {{0, 3}, 0, {13, 0, 0, 0, 0}},           // 0 limits nothing; then the file is read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("repeat from " + std::to_string(c.repeat_from));
    MemoryServices sys;
    sys.add_file("A.VOK", Bytes(13, 0x41));
    sys.set_load_sizes(c.sizes, c.repeat_from);
    unvok::FileHandle archive = 0;
    ASSERT_TRUE(sys.open_archive("A.VOK", archive));
    std::vector<long> reads;
    char buffer[20];
    for (std::size_t k = 0; k < c.reads.size(); ++k) reads.push_back(sys.read(archive, buffer, 20));
    EXPECT_EQ(reads, c.reads);
  }
}

}  // namespace
}  // namespace vok_test
