// The one rule for which packed DOS dates and times name a real moment, and
// the fields they give.
#include <gtest/gtest.h>

#include "services/dos_time.h"
#include "support/archive_builder.h"

namespace {

using vok_test::dos_date;
using vok_test::dos_time;

TEST(DosTime, GivesTheFieldsOfAValidMoment) {
  unvok::DosTime t{};
  // ASSERT, because the fields mean nothing after a refusal. Seconds are kept in steps of two, so
  // an even value such as 58 comes back unchanged.
  ASSERT_TRUE(unvok::unpack_dos_time(dos_date(2015, 8, 1), dos_time(2, 30, 58), t));
  EXPECT_EQ(t.year, 2015);
  EXPECT_EQ(t.month, 8);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hours, 2);
  EXPECT_EQ(t.minutes, 30);
  EXPECT_EQ(t.seconds, 58);
}

TEST(DosTime, ValidOnlyForRealMoments) {
  struct Case {
    const char* what;
    std::uint16_t date;
    std::uint16_t time;
    bool valid;
  };
  // Packs without checking, so impossible fields can be built: the year since 1980 from bit 9, the
  // month from bit 5, the day below. 31 December 2107 gives 127 << 9 | 12 << 5 | 31 = 0xFF9F.
  const auto raw_date = [](int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
  };
  // The last field counts two-second steps in five bits, so 29 is second 58, and 30, which still
  // fits, is second 60.
  const auto raw_time = [](int hours, int minutes, int half_seconds) {
    return static_cast<std::uint16_t>((hours << 11) | (minutes << 5) | half_seconds);
  };
  // Century years must divide by 400 to be leap years: 2000 has a 29 February and 2100 has not.
  // Month 15 is the most that four bits hold, and all bits clear means month 0 and day 0.
  const Case cases[] = {
      {"first day of 1980", raw_date(1980, 1, 1), 0, true},
      {"last moment of 2107", raw_date(2107, 12, 31), raw_time(23, 59, 29), true},
      {"month 0", raw_date(2010, 0, 1), 0, false},
      {"month 13", raw_date(2010, 13, 1), 0, false},
      {"month 15", raw_date(2010, 15, 1), 0, false},
      {"day 0", raw_date(2010, 1, 0), 0, false},
      {"31 January", raw_date(2010, 1, 31), 0, true},
      {"31 April", raw_date(2010, 4, 31), 0, false},
      {"30 June", raw_date(2010, 6, 30), 0, true},
      {"31 November", raw_date(2010, 11, 31), 0, false},
      {"29 February of a leap year", raw_date(2012, 2, 29), 0, true},
      {"29 February of 2000", raw_date(2000, 2, 29), 0, true},
      {"29 February of 2100", raw_date(2100, 2, 29), 0, false},
      {"29 February of a common year", raw_date(2011, 2, 29), 0, false},
      {"30 February of a leap year", raw_date(2012, 2, 30), 0, false},
      {"hour 24", raw_date(2010, 1, 1), raw_time(24, 0, 0), false},
      {"minute 60", raw_date(2010, 1, 1), raw_time(12, 60, 0), false},
      {"second 60", raw_date(2010, 1, 1), raw_time(12, 0, 30), false},
      {"second 58", raw_date(2010, 1, 1), raw_time(12, 0, 29), true},
      {"all bits set", 0xFFFF, 0xFFFF, false},
      {"all bits clear", 0, 0, false},
  };
  for (const Case& c : cases) {
    unvok::DosTime t{};
    EXPECT_EQ(unvok::unpack_dos_time(c.date, c.time, t), c.valid) << c.what;
  }
}

}  // namespace
