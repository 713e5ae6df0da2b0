// The DOS packed date and time of an archive entry, and the one rule for
// which of them name a real moment.
//
// Date: bits 15-9 the year since 1980, bits 8-5 the month, bits 4-0 the day.
// Time: bits 15-11 the hours, bits 10-5 the minutes, bits 4-0 the seconds / 2.
#pragma once

#include <cstdint>

namespace unvok {

struct DosTime {
  int year;     // 1980 to 2107
  int month;    // 1 to 12
  int day;      // 1 to the month's last day
  int hours;    // 0 to 23
  int minutes;  // 0 to 59
  int seconds;  // 0 to 58, even
};

// The fields of a packed date and time, or false when they name no real
// moment (a month or day out of range, 29 February of a common year, an
// hour, minute or second count too high). A file given such a date keeps
// its own time stamp.
bool unpack_dos_time(std::uint16_t date, std::uint16_t time, DosTime& out);

}  // namespace unvok
