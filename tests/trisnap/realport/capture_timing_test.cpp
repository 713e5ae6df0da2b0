// The capture's timing model alone: fields placed on the field clock or off
// it as the clock drifts, samples placed on their lines.
#include <gtest/gtest.h>

#include <cstdint>

#include "realport/capture_timing.h"

namespace {

using realport::FieldClock;
using realport::FieldPlace;
using realport::LevelChange;
using realport::SampleTimes;

constexpr std::uint64_t genlock_at = 1'000'000'000;

// The rise at the end of the field sync of a field starting at `start`,
// seen between two reads `width` ns apart.
LevelChange rise_of(std::uint64_t start, std::uint64_t width = 2'000) {
  // The two reads lie equally far on either side of the true moment, so place() must give back
  // exactly `start` at either width used here, 2,000 or 11,000 ns.
  const std::uint64_t moment = start + realport::field_sync_end_ns;
  return {true, moment - width / 2, moment + width / 2};
}

// Being sure takes three things at once: a field start close enough to a whole number of fields, a
// narrow pair of reads, and a check soon after the rise. The allowance for drift grows with the
// fields since the genlock: 24,000 ns passes five fields on while 25,000 ns fails one field on,
// and 31,000 ns still fails at twenty.
TEST(FieldClock, FieldsNearWholeFieldsFromTheGenlockAreSureAndOfTheirKind) {
  struct Case {
    const char* name;
    std::int64_t fields;  // whole fields after the genlock
    std::int64_t off_ns;  // how far the field start is off them
    std::uint64_t rise_width, check_after;
    // The genlock's own field is odd, so an even count of fields gives an odd field. The kind is
    // expected even where the place is not sure.
    bool sure, odd;
  };
  const Case cases[] = {
      {"the genlock's own field", 0, 0, 2'000, 20'000, true, true},
      {"the next field", 1, 0, 2'000, 20'000, true, false},
      {"two on, a little late", 2, 15'000, 2'000, 20'000, true, true},
      {"one on, beyond the drift of one field", 1, 25'000, 2'000, 20'000, false, false},
      {"five on, within the drift grown over five fields", 5, -24'000, 2'000, 20'000, true, false},
      {"twenty on, the drift no more than its most", 20, 31'000, 2'000, 20'000, false, true},
      {"a rise seen too loosely", 3, 0, 11'000, 20'000, false, false},
      {"a rise checked too late", 4, 0, 2'000, 31'000, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh clock, because a sure field moves the clock's start.
    FieldClock clock;
    clock.genlock(genlock_at);
    const std::uint64_t start =
        genlock_at + static_cast<std::uint64_t>(
                         c.fields * static_cast<std::int64_t>(realport::field_ns) + c.off_ns);
    const LevelChange rise = rise_of(start, c.rise_width);
    const realport::FieldStart field = clock.place(rise, rise.after + c.check_after);
    EXPECT_EQ(field.start, start);
    EXPECT_EQ(field.sure, c.sure);
    EXPECT_EQ(field.odd, c.odd);
    // Only a sure field becomes the clock's new reference; a doubtful one leaves the genlock's
    // moment in force.
    EXPECT_EQ(clock.start(), c.sure ? start : genlock_at);
  }
}

TEST(FieldClock, TwoFieldStartsThatAgreeOffTheClockMoveIt) {
  FieldClock clock;
  clock.genlock(genlock_at);
  const std::uint64_t off =
      genlock_at + realport::field_ns / 2;  // a camera that ignored the genlock
  const LevelChange first = rise_of(off);
  // This call matters beyond its result: the clock has to remember the refused start, so that the
  // second one, exactly a field later, can confirm it.
  EXPECT_FALSE(clock.place(first, first.after + 20'000).sure);
  const LevelChange second = rise_of(off + realport::field_ns);
  const realport::FieldStart field = clock.place(second, second.after + 20'000);
  EXPECT_TRUE(field.sure);
  EXPECT_EQ(clock.start(), off + realport::field_ns);
}

TEST(FieldClock, OnlyACaptureBegunSoonAfterTheGenlockIsSoon) {
  FieldClock clock;
  clock.genlock(genlock_at);
  EXPECT_TRUE(clock.soon_after_genlock(genlock_at + 4'999'999));
  EXPECT_FALSE(clock.soon_after_genlock(genlock_at + 5'000'000));
}

TEST(FieldPlace, ASampleIsOnTheLineOfItsSyncAndSureOnlyInTime) {
  const std::uint64_t start = 7'000'000;
  const auto sync_of_line = [start](std::uint64_t line) {
    return start + (realport::line_zero_half + 2 * line) * realport::halfline_ns;
  };
  struct Case {
    const char* name;
    LevelChange sync;
    std::uint64_t requested, done;
    int line;
    bool sure;
  };
  const std::uint64_t s10 = sync_of_line(10);
  const Case cases[] = {
      {"line 10's sync seen closely, done in time",
       {true, s10 - 1'000, s10 + 1'000},
       s10 + 5'000,
       s10 + 30'000,
       10,
       true},
      {"line 10's sync seen closely, done late",
       {true, s10 - 1'000, s10 + 1'000},
       s10 + 5'000,
       s10 + 62'000,
       10,
       false},
      {"no sync seen, well inside line 10", {false, 0, s10}, s10 + 8'000, s10 + 40'000, 10, true},
      {"no sync seen, too near line 10's sync",
       {false, 0, s10},
       s10 + 2'000,
       s10 + 40'000,
       10,
       false},
      {"before line 0", {false, 0, start}, start + 1'000, start + 2'000, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FieldPlace place(start);
    // Starting from the wrong answer makes the case fail if sample_line leaves `sure` unwritten.
    bool sure = !c.sure;
    EXPECT_EQ(place.sample_line(SampleTimes{c.sync, c.requested, c.done}, &sure), c.line);
    EXPECT_EQ(sure, c.sure);
  }
}

}  // namespace
