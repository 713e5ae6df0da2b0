#include "frontend/pattern.h"

namespace unvok {

namespace {

// A byte that begins no UTF-8 character stands for itself, kept apart from
// every character by this offset.
constexpr char32_t stray_byte = 0xDC00;

// The character at s, moving s past it.
char32_t next_character(const char*& s) {
  const auto* b = reinterpret_cast<const unsigned char*>(s);
  int length = 1;
  char32_t c = b[0];
  if (b[0] >= 0xC2 && b[0] <= 0xDF) {
    length = 2;
    c = b[0] & 0x1F;
  } else if (b[0] >= 0xE0 && b[0] <= 0xEF) {
    length = 3;
    c = b[0] & 0x0F;
  } else if (b[0] >= 0xF0 && b[0] <= 0xF4) {
    length = 4;
    c = b[0] & 0x07;
  } else if (b[0] >= 0x80) {
    ++s;
    return stray_byte + b[0];
  }
  for (int i = 1; i < length; ++i) {
    if ((b[i] & 0xC0) != 0x80) {
      ++s;
      return stray_byte + b[0];
    }
    c = (c << 6) | (b[i] & 0x3F);
  }
  s += length;
  return c;
}

// The small letter of a capital in the scripts of the DOS code pages (Latin,
// Greek, Cyrillic); every other character unchanged. Dotted and dotless i are
// both i.
char32_t fold(char32_t c) {
  if (c >= 'A' && c <= 'Z') return c + 0x20;
  if (c < 0xC0) return c;
  if (c <= 0xDE) return c == 0xD7 ? c : c + 0x20;
  if (c == 0x130 || c == 0x131) return 'i';
  if (c >= 0x100 && c <= 0x17F) {
    const bool upper_even = c <= 0x137 || (c >= 0x14A && c <= 0x177);
    const bool upper_odd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (upper_even && c % 2 == 0) return c + 1;
    if (upper_odd && c % 2 == 1) return c + 1;
    return c == 0x178 ? 0xFF : c;
  }
  if (c == 0x386) return 0x3AC;
  if (c >= 0x388 && c <= 0x38A) return c + 0x25;
  if (c == 0x38C) return 0x3CC;
  if (c == 0x38E || c == 0x38F) return c + 0x3F;
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return c + 0x20;
  if (c == 0x3C2) return 0x3C3;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c == 0x490) return 0x491;
  return c;
}

// The pattern character at p, taken literally after an escape.
char32_t pattern_character(const char*& p, bool escapes) {
  if (escapes && *p == '\\' && p[1] != 0) ++p;
  return next_character(p);
}

// p stands at '['. When a closing ']' follows (one right after '[', '[!' or
// '[^' is a member), moves p past it and tells through matched whether the
// folded character c is one of the set; otherwise leaves p, and the '['
// stands for itself.
bool match_set(const char*& p, char32_t c, bool escapes, bool& matched) {
  const char* q = p + 1;
  const bool negated = *q == '!' || *q == '^';
  if (negated) ++q;
  bool found = false;
  for (bool first = true; *q != 0 && (first || *q != ']'); first = false) {
    const char32_t low = pattern_character(q, escapes);
    char32_t high = low;
    if (q[0] == '-' && q[1] != 0 && q[1] != ']') {
      ++q;
      high = pattern_character(q, escapes);
    }
    if ((c >= low && c <= high) || (c >= fold(low) && c <= fold(high))) found = true;
  }
  if (*q != ']') return false;
  p = q + 1;
  matched = found != negated;
  return true;
}

}  // namespace

// The last '*' seen keeps its place: when the rest fails to match, it takes
// one more character of the path and the rest is tried again from there.
bool pattern_matches(const char* pattern, const char* path, bool escapes) {
  const char* p = pattern;
  const char* n = path;
  const char* star_p = nullptr;  // the pattern after the last '*'
  const char* star_n = nullptr;  // where the path goes on after what it took
  while (*n != 0) {
    if (*p == '*') {
      while (*p == '*') ++p;
      star_p = p;
      star_n = n;
      continue;
    }
    const char* n_next = n;
    const char32_t c = fold(next_character(n_next));
    const char* p_next = p;
    bool matched = false;
    if (*p == '?') {
      ++p_next;
      matched = true;
    } else if (!(*p == '[' && match_set(p_next, c, escapes, matched)) && *p != 0) {
      matched = fold(pattern_character(p_next, escapes)) == c;
    }
    if (matched) {
      p = p_next;
      n = n_next;
      continue;
    }
    if (star_p == nullptr) return false;
    next_character(star_n);
    n = star_n;
    p = star_p;
  }
  while (*p == '*') ++p;
  return *p == 0;
}

}  // namespace unvok
