/*
 * Unpacks the bit fields and checks them against the calendar, writing out only when the whole
 * moment is valid.
 */
#include "services/dos_time.h"

namespace unvok {

bool unpack_dos_time(std::uint16_t date, std::uint16_t time, DosTime& out) {
  static constexpr int month_days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const DosTime t{1980 + (date >> 9), (date >> 5) & 0x0F, date & 0x1F,
                  time >> 11,         (time >> 5) & 0x3F, (time & 0x1F) * 2};
  if (t.month < 1 || t.month > 12 || t.day < 1) return false;
  const bool leap = (t.year % 4 == 0 && t.year % 100 != 0) || t.year % 400 == 0;
  const int last_day = month_days[t.month - 1] + (t.month == 2 && leap ? 1 : 0);
  // Packed seconds of 30 or 31 would give 60 or 62, hence the test against 58.
  if (t.day > last_day || t.hours > 23 || t.minutes > 59 || t.seconds > 58) return false;
  out = t;
  return true;
}

}  // namespace unvok
