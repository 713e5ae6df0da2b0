#include "frontend/recovery.h"

#include <cstring>

#include "archive_io.h"
#include "frontend/entry_headers.h"
#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

constexpr std::uint8_t entry_marker = 0x1A;

// Makes sure plausible_span bytes from in_buf[at] are held, or all that is
// left of the archive; at may move to the start of the buffer. Returns the
// bytes held from at; at_end tells that they are all the archive has left.
std::uint32_t hold_span(std::uint16_t& at, bool& at_end) {
  PipelineState& p = state.pipe;
  at_end = false;
  std::uint32_t held = at < p.in_count ? static_cast<std::uint32_t>(p.in_count - at) : 0;
  while (held < plausible_span) {
    if (!reload_from(at)) {
      at = 0;
      at_end = true;
      return 0;
    }
    at = 0;
    const std::uint32_t now = p.in_count;
    if (now == held) {
      at_end = true;
      break;
    }
    held = now;
  }
  return held;
}

// Appends the decimal digits of value.
char* put_number(char* at, std::uint64_t value) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0) *at++ = digits[--n];
  return at;
}

// Marks the run failed (exit code 1 and the closing hint at its end) and
// says what was passed over: from the damaged header's marker to the header
// found, or to the end of the archive. Shown also under quiet, which still
// hides the lines of good entries after it.
void report_skip(std::uint64_t from, const std::uint64_t* to) {
  state.front.skipped = 1;
  state.front.suggest_full_program = 1;
  char text[160];
  const char start[] = "\r\nThere is a problem with the compressed file: skipped from byte ";
  char* at = text;
  std::memcpy(at, start, sizeof start - 1);
  at = put_number(at + sizeof start - 1, from);
  if (to != nullptr) {
    std::memcpy(at, " to byte ", 9);
    at = put_number(at + 9, *to);
  } else {
    std::memcpy(at, " to the end", 11);
    at += 11;
  }
  std::memcpy(at, "\r\n", 3);
  show_always(text);
}

// Searches from in_buf[at], the archive's byte start, on for a plausible
// header; see recover_at_header. The skip is named from the damaged header,
// or from start when the header found lies before it (the entry before it
// claimed more data than it had). With good_at_damage the header at
// damaged_at is good after all: the search ends there, and nothing was
// skipped.
bool search_from(std::uint64_t damaged_at, std::uint64_t start, std::uint16_t at,
                 bool good_at_damage = false) {
  PipelineState& p = state.pipe;
  for (;;) {
    const void* hit =
        at < p.in_count ? std::memchr(p.in_buf + at, entry_marker, p.in_count - at) : nullptr;
    if (hit == nullptr) {
      if (!refill_input()) break;
      at = 0;
      continue;
    }
    at = static_cast<std::uint16_t>(static_cast<const std::uint8_t*>(hit) - p.in_buf);
    if (good_at_damage && archive_offset_of(at) >= damaged_at) {
      p.in_pos = at;
      return true;
    }
    bool at_end = false;
    const std::uint32_t held = hold_span(at, at_end);
    if (held == 0) break;
    if (plausible_header(at, held, at_end, true)) {
      p.in_pos = at;
      const std::uint64_t found = archive_offset_of(at);
      report_skip(found > damaged_at ? damaged_at : start, &found);
      return true;
    }
    ++at;
  }
  report_skip(damaged_at, nullptr);
  return false;
}

// Makes in_buf hold the archive from offset (before in_pos) on, and returns
// its place there: in the buffer when its bytes there are still as read
// (not un-garbled in place), else by moving back in the archive and loading it
// again. False when the archive cannot be moved back (a pipe).
bool hold_from(std::uint64_t offset, std::uint16_t& at) {
  PipelineState& p = state.pipe;
  const std::uint64_t start = p.in_file_end - p.in_count;
  const bool as_read = state.front.password[0] == 0 || offset - start >= p.ungarbled_to;
  if (offset >= start && as_read) {
    at = static_cast<std::uint16_t>(offset - start);
    return true;
  }
  std::uint64_t back = p.in_file_end - offset;
  if (back > 0x7FFFFFFFu ||
      !state.sys->seek(state.front.archive, -static_cast<std::int32_t>(back))) {
    return false;
  }
  p.in_file_end = offset;
  p.in_count = p.in_pos = p.carry_count = p.ungarbled_to = 0;
  p.in_eof = false;
  refill_input();
  at = 0;
  return true;
}

}  // namespace

bool recover_at_header() {
  PipelineState& p = state.pipe;
  if (p.in_pos >= p.in_count && !refill_input()) return true;
  std::uint16_t at = p.in_pos;
  bool at_end = false;
  const std::uint32_t held = hold_span(at, at_end);
  p.in_pos = at;
  // A lone marker at the end is the archive's end, as without recovery.
  if (held == 0 || (held == 1 && p.in_buf[at] == entry_marker)) return true;
  const bool plausible = plausible_header(at, held, at_end, false);
  const std::uint64_t damaged_at = archive_offset_of(at);
  const std::uint64_t resume = state.front.resume_from;
  std::uint16_t from = static_cast<std::uint16_t>(at + 1);
  // A file that failed its CRC may have claimed more data than it had, and
  // taken the headers after it for its data, up to a plausible one: the
  // first plausible header after its own marker is the next entry.
  const bool recheck = state.front.failed_before;
  state.front.failed_before = 0;
  if (plausible && recheck && resume < damaged_at && hold_from(resume, from)) {
    return search_from(damaged_at, resume, from, true);
  }
  if (plausible) return true;
  // The entry before may have claimed more data than it had, and so have
  // covered headers that follow it (or its own header may be damaged): the
  // search begins just after its marker.
  if (resume < damaged_at && hold_from(resume, from)) return search_from(damaged_at, resume, from);
  return search_from(damaged_at, damaged_at + 1, from);
}

}  // namespace unvok
