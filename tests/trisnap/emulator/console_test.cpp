// The console services: keys, character reads, the millisecond wait, the
// memory for large blocks and the end of the program.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

#include "emulator/console_services.h"
#include "platform/console.h"
#include "support/scheduler_account.h"
#include "support/scripted_keys.h"

namespace emulator {
namespace {

using testing_support::OwnTime;
using testing_support::ScriptedKeys;

struct Rig {
  Rig(std::string bytes, bool ends) : keys(std::move(bytes), ends) {}
  ScriptedKeys keys;
  LargeHeap heap{1000};
  Clock clock;
  ConsoleServices console{keys, heap, clock};
};

TEST(ConsoleKeys, KeyTestDoesNotTakeTheKey) {
  Rig rig("ab", false);
  EXPECT_TRUE(rig.console.key_waiting());
  EXPECT_TRUE(rig.console.key_waiting());
  EXPECT_EQ(rig.console.read_key(), 'a');
  EXPECT_EQ(rig.console.read_key(), 'b');
  EXPECT_FALSE(rig.console.key_waiting());
}

TEST(ConsoleKeys, ReadKeyWaitsForInput) {
  Rig rig("", false);
  EXPECT_FALSE(rig.console.key_waiting());
  rig.keys.add('\x1b');
  EXPECT_EQ(rig.console.read_key(), 0x1b);
  EXPECT_EQ(rig.keys.waits, 0);
}

TEST(ConsoleKeys, TheEndOfInputIsAKeyThatIsAlwaysWaiting) {
  Rig rig("q", true);
  EXPECT_EQ(rig.console.read_key(), 'q');
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(rig.console.key_waiting());
    EXPECT_EQ(rig.console.read_key(), '\r');
  }
  EXPECT_EQ(rig.keys.waits, 0) << "nothing waits once the input has ended";
}

TEST(ConsoleKeys, ReadCharGivesBytesThenTheEnd) {
  Rig rig("y\n", true);
  EXPECT_EQ(rig.console.read_char(), 'y');
  EXPECT_EQ(rig.console.read_char(), '\n');
  EXPECT_EQ(rig.console.read_char(), -1);
  EXPECT_EQ(rig.console.read_char(), -1);
}

TEST(ConsoleKeys, ReadCharTakesAKeySeenByTheKeyTest) {
  Rig rig("zx", false);
  ASSERT_TRUE(rig.console.key_waiting());
  EXPECT_EQ(rig.console.read_char(), 'z');
  EXPECT_EQ(rig.console.read_char(), 'x');
}

TEST(ConsoleTime, DelayMovesTheMachineClockByTheMilliseconds) {
  Rig rig("", false);
  rig.console.delay_ms(4000);
  EXPECT_EQ(rig.clock.now_ns(), 4'000'000'000ull);
  rig.console.delay_ms(0);
  rig.console.delay_ms(3);
  EXPECT_EQ(rig.clock.now_ns(), 4'003'000'000ull);
}

// With wall waits (a person watching) the millisecond wait and the virtual
// time spent between key tests take as long on the wall clock; without them
// neither waits at all. A key that comes ends the hold of a key test.
TEST(ConsoleTime, WallWaitsFollowTheWallClockOnlyWhenOn) {
  struct Case {
    const char* what;
    bool wall;
    bool key;                     // a key is there for the key test
    std::uint32_t delay_ms;       // the wait
    std::uint64_t spent_ms;       // virtual time spent before the key test
    int least_ms, most_ms;        // the wall time both take
  } cases[] = {
      {"virtual wait", false, false, 300, 0, 0, 100},
      {"virtual key test", false, false, 0, 300, 0, 100},
      {"wall wait", true, false, 300, 0, 290, 450},
      {"wall key test", true, false, 0, 300, 290, 450},
      {"wall key test, key there", true, true, 0, 300, 0, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Rig rig(c.key ? "k" : "", false);
    rig.console.set_wall_waits(c.wall);
    const OwnTime watch;
    rig.console.delay_ms(c.delay_ms);
    rig.clock.advance_ns(c.spent_ms * 1'000'000);
    EXPECT_EQ(rig.console.key_waiting(), c.key);
    // At least the wait on the wall clock; at most, counting only what this
    // thread did (not its waits for a processor on a busy machine).
    EXPECT_GE(watch.wall_ms(), c.least_ms);
    EXPECT_LE(watch.own_ms(), c.most_ms);
    EXPECT_EQ(rig.clock.now_ns(), (c.delay_ms + c.spent_ms) * 1'000'000ull);
  }
}

TEST(ConsoleMemory, BlocksAreZeroFilledAndCountAgainstTheCapacity) {
  LargeHeap heap(307200 + 100);
  auto* block = static_cast<std::uint8_t*>(heap.allocate(307200, 1));
  ASSERT_NE(block, nullptr);
  bool all_zero = true;
  for (std::uint32_t i = 0; i < 307200; ++i) all_zero &= block[i] == 0;
  EXPECT_TRUE(all_zero);
  block[307199] = 1;
  EXPECT_EQ(heap.available(), 100u);
  EXPECT_EQ(heap.allocate(101, 1), nullptr);
  void* rest = heap.allocate(25, 4);
  EXPECT_NE(rest, nullptr);
  EXPECT_EQ(heap.available(), 0u);
  heap.release(block);
  heap.release(rest);
  heap.release(nullptr);
  EXPECT_EQ(heap.available(), 307300u);
}

TEST(ConsoleMemory, AProductBeyond32BitsIsRefused) {
  LargeHeap heap(0xFFFFFFFFu);
  EXPECT_EQ(heap.allocate(0x10000, 0x10000), nullptr);
  EXPECT_EQ(heap.allocate(0xFFFFFFFFu, 2), nullptr);
  EXPECT_EQ(heap.available(), 0xFFFFFFFFu);
}

TEST(ConsoleDeathTest, ExitFlushesOutputAndEndsWithTheLowByteOfTheStatus) {
  const std::pair<int, int> cases[] = {{-11, 245}, {-10, 246}, {-8, 248}, {1, 1}};
  for (auto [status, seen] : cases) {
    EXPECT_EXIT(
        {
          dup2(STDERR_FILENO, STDOUT_FILENO);
          std::printf("buffered text");
          console::exit_program(status);
        },
        ::testing::ExitedWithCode(seen), "^buffered text$");
  }
}

}  // namespace
}  // namespace emulator
