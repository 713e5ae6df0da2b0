#include "realport/capture_timing.h"

namespace realport {
namespace {

// How sure a capture is of its place in the signal. A level change seen
// between two reads tight_ns apart or closer is placed in the signal, and a
// placed sync within match_ns of the moment a sync is expected is that sync.
// Once placed, a field's start may be off by guard_ns. A stable level's
// check must come within stable_check_ns of the level.
constexpr std::uint64_t tight_ns = 10'000;
constexpr std::uint64_t match_ns = 12'000;
constexpr std::uint64_t guard_ns = 6'000;
constexpr std::uint64_t stable_check_ns = 30'000;
// A field start may be field_drift_ns off the field clock, and
// drift_per_field_ns more for every field since the clock's field, but never
// most_drift_ns: the end of an equalizing pulse 39 us later is not the end
// of the field sync.
constexpr std::uint64_t field_drift_ns = 20'000;
constexpr std::uint64_t drift_per_field_ns = 1'000;
constexpr std::uint64_t most_drift_ns = 30'000;
// A capture begun this soon after the genlock starts with an even field.
constexpr std::uint64_t soon_after_genlock_ns = 5'000'000;

// Whole fields from `from` to `start`, when `start` lies that close to a
// field boundary of `from`'s fields.
bool whole_fields(std::uint64_t from, std::uint64_t start, std::int64_t* fields) {
  const auto d = static_cast<std::int64_t>(start - from);
  constexpr auto f = static_cast<std::int64_t>(field_ns);
  const std::int64_t n = d >= 0 ? (d + f / 2) / f : -((f / 2 - d) / f);
  const std::int64_t rest = d - n * f;
  const std::uint64_t abs_n = static_cast<std::uint64_t>(n >= 0 ? n : -n);
  std::uint64_t drift = field_drift_ns + abs_n * drift_per_field_ns;
  if (drift > most_drift_ns) drift = most_drift_ns;
  *fields = n;
  return static_cast<std::uint64_t>(rest >= 0 ? rest : -rest) <= drift;
}

}  // namespace

bool LevelChange::placed() const { return bounded && before - after <= tight_ns; }

bool stable_check_in_time(const LevelChange& seen, std::uint64_t checked) {
  return checked - seen.before <= stable_check_ns;
}

void FieldClock::genlock(std::uint64_t at) {
  genlock_at_ = at;
  set(at, true);
}

bool FieldClock::soon_after_genlock(std::uint64_t now) const {
  return now - genlock_at_ < soon_after_genlock_ns;
}

FieldStart FieldClock::place(const LevelChange& rise, std::uint64_t checked) {
  FieldStart field{};
  field.start = rise.moment() - field_sync_end_ns;
  // The kind follows from the whole fields since the clock's field, counted
  // to the nearest, so a clock some way off (a genlock whose moment a pause
  // blurred) still tells it.
  std::int64_t n = 0;
  const bool on_clock = whole_fields(start_, field.start, &n);
  field.odd = odd_ != ((n & 1) != 0);
  field.sure = false;
  if (!rise.placed() || checked - rise.after > stable_check_ns) return field;
  std::int64_t since_off = 0;
  if (!on_clock && (off_clock_ == 0 || !whole_fields(off_clock_, field.start, &since_off))) {
    off_clock_ = field.start;
    return field;
  }
  field.sure = true;
  set(field.start, field.odd);
  return field;
}

void FieldClock::set(std::uint64_t start, bool odd) {
  start_ = start;
  odd_ = odd;
  off_clock_ = 0;
}

std::uint32_t FieldPlace::next_sync(std::uint64_t t) const {
  if (t < sync_at(first_event_half)) return first_event_half;
  auto half = static_cast<std::uint32_t>((t - start_) / halfline_ns + 1);
  if (half >= line_sync_half && (half & 1) != 0) ++half;
  return half;
}

void FieldPlace::resync(const LevelChange& sync, std::uint32_t* half_seen) {
  if (!sync.placed()) return;
  const std::uint64_t t = sync.moment();
  if (t + match_ns < sync_at(first_event_half)) return;
  const std::uint64_t into = t + halfline_ns / 2 - start_;
  const auto half = static_cast<std::uint32_t>(into / halfline_ns);
  if (half < first_event_half || half >= field_halflines) return;
  if (half >= line_sync_half && (half & 1) != 0) return;
  const std::uint64_t at = sync_at(half);
  if ((t > at ? t - at : at - t) > match_ns) return;
  start_ = start_ + t - at;
  if (half_seen != nullptr) *half_seen = half;
}

int FieldPlace::sample_line(const SampleTimes& times, bool* sure) {
  std::uint32_t half = 0;
  resync(times.sync, &half);
  if (half >= line_zero_half) {
    *sure = times.done - times.sync.after <= in_time_ns;
    return static_cast<int>((half - line_zero_half) / 2);
  }
  *sure = false;
  if (times.requested < sync_at(line_zero_half)) return -1;
  const auto line =
      static_cast<int>(((times.requested - start_) / halfline_ns - line_zero_half) / 2);
  const std::uint64_t sync = sync_at(line_zero_half + 2 * static_cast<std::uint32_t>(line));
  *sure = times.requested >= sync + guard_ns && times.done + guard_ns <= sync + in_time_ns;
  return line;
}

}  // namespace realport
