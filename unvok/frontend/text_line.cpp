/*
 * Formats listing text into a fixed buffer. Every character passes through put, whose bound covers
 * the other operations, and c_str closes the line before show_it sends it out.
 */
#include "frontend/text_line.h"

#include "messages.h"

namespace unvok {

void TextLine::put(char c) {
  // Keeps one byte free for the NUL that c_str writes: a capacity of 80 holds 79 characters.
  if (length_ + 1 < capacity_) buffer_[length_++] = c;
}

void TextLine::text(const char* s, int width) {
  int n = 0;
  for (; *s != 0; ++s, ++n) put(*s);
  for (; n < width; ++n) put(' ');
}

void TextLine::number(std::int64_t value, int width, bool zeros) {
  char digits[24];
  int n = 0;
  const bool negative = value < 0;
  std::uint64_t v =
      negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
  // Digits come out lowest first and are put in reverse; the do loop gives 0 its one digit.
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  if (negative) digits[n++] = '-';
  for (int pad = n; pad < width; ++pad) put(zeros ? '0' : ' ');
  while (n > 0) put(digits[--n]);
}

void TextLine::hex4(unsigned value) {
  for (int shift = 12; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 15]);
}

void TextLine::spaces(int n) {
  for (; n > 0; --n) put(' ');
}

void TextLine::dos_date_time(std::uint16_t date, std::uint16_t time, char between) {
  number(1980 + (date >> 9), 4);
  put('-');
  number((date >> 5) & 15, 2, true);
  put('-');
  number(date & 31, 2, true);
  put(between);
  number(time >> 11, 2, true);
  put(':');
  number((time >> 5) & 63, 2, true);
  put(':');
  // The low five bits count two-second steps: time 0x645D ends in 29 and reads 12:34:58.
  number((time & 31) * 2, 2, true);
}

const char* TextLine::c_str() {
  buffer_[length_] = 0;
  return buffer_;
}

void TextLine::show_it() { show(c_str()); }

}  // namespace unvok
