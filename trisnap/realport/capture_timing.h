// Where a capture is in the camera's signal, from this computer's clock: the
// timing model DIGITIZE's port conversation consults, so that a computer
// that stops the program now and then (a host that is not the emulated PC)
// loses only the samples a pause covers, and those are taken again.
//
// The camera's fields follow one another every field_ns; within a field,
// the broad pulses of the field sync fill half-lines 6-11, equalizing pulses
// run up to half-line 17, then a line sync comes on every second half-line,
// line k's at half-line 40 + 2k. Both kinds of field look alike in the sync
// signal, so which kind a field sync begins is known only from the clock:
// the FieldClock keeps a field it is sure of and tells the kind of any
// field placed near a whole number of fields from it. Within a field, a
// FieldPlace moves its idea of the field's start to every sync seen closely,
// so the line a sample came from follows from the time it was requested,
// not from a count of syncs. Which samples are then taken again, and in
// which fields, is DIGITIZE's plan.
//
// On the emulated PC every access takes its fixed time, so every sample is
// placed surely and in time and nothing is taken again.
#pragma once

#include <cstdint>

namespace realport {

// The camera's timing, in nanoseconds and half-lines from a field's start.
inline constexpr std::uint64_t halfline_ns = 31'778;
inline constexpr std::uint32_t field_halflines = 525;
inline constexpr std::uint64_t field_ns = halfline_ns * field_halflines;
inline constexpr std::uint32_t first_event_half = 13;  // the first sync after the field sync
inline constexpr std::uint32_t line_sync_half = 18;    // from here a sync on every second half-line
inline constexpr std::uint32_t line_zero_half = 40;    // line 0's sync
inline constexpr std::uint16_t field_lines = 243;      // lines 0..242 of a field
// The end of the last broad pulse of the field sync.
inline constexpr std::uint64_t field_sync_end_ns = 11 * halfline_ns + 27'100;
// A sample counts as in time when its last read came within in_time_ns of
// its line's sync.
inline constexpr std::uint64_t in_time_ns = 60'000;

// A change of the signal that a wait saw: it came after the moment `after`
// (unknown when the wait's first read already showed it) and before
// `before`.
struct LevelChange {
  bool bounded = false;  // `after` is known
  std::uint64_t after = 0;
  std::uint64_t before = 0;

  // Seen between two reads close enough to place it in the signal.
  bool placed() const;
  std::uint64_t moment() const { return bounded ? after + (before - after) / 2 : before; }
};

// Whether a stable level's second look, at `checked`, came soon enough after
// the level was seen to prove it stable (a later one proves nothing: the
// computer paused the program).
bool stable_check_in_time(const LevelChange& seen, std::uint64_t checked);

// A field as this computer's clock places it.
struct FieldStart {
  std::uint64_t start;  // when its half-line 0 began
  bool odd;             // an odd field
  bool sure;            // `start` is known well enough to tell its syncs apart
};

class FieldClock {
 public:
  // The camera was genlocked at `at`: an odd field began.
  void genlock(std::uint64_t at);
  // Whether a capture beginning at `now` begins so soon after the last
  // genlock that it starts with an even field.
  bool soon_after_genlock(std::uint64_t now) const;
  // Places the field whose field sync ended with `rise`, found stable at
  // `checked`: sure when the rise was seen closely, checked in time, and on
  // the clock (or on a second field start that agrees with an earlier one
  // off it, as from a camera that ignored the genlock); a sure field becomes
  // the clock's.
  FieldStart place(const LevelChange& rise, std::uint64_t checked);

  std::uint64_t start() const { return start_; }
  bool odd() const { return odd_; }

 private:
  void set(std::uint64_t start, bool odd);

  std::uint64_t start_ = 0;       // start of the last field the clock is sure of
  bool odd_ = false;              // that field is odd
  std::uint64_t off_clock_ = 0;   // a field start seen off the clock, or 0
  std::uint64_t genlock_at_ = 0;  // when the camera was last genlocked
};

// When one sample's conversation happened.
struct SampleTimes {
  LevelChange sync;         // the line's sync
  std::uint64_t requested;  // just before the request
  std::uint64_t done;       // after the last read
};

// A place in one field, moved to every sync seen closely.
class FieldPlace {
 public:
  explicit FieldPlace(std::uint64_t start) : start_(start) {}
  // The half-line of the first sync after moment `t`.
  std::uint32_t next_sync(std::uint64_t t) const;
  // Takes a closely seen sync as the one it must be and moves the start to
  // it.
  void resync(const LevelChange& sync) { resync(sync, nullptr); }
  // The line a sample came from (-1: none of the field's lines), and in
  // `sure` whether that is certain: either its line's sync was seen closely
  // and the whole conversation ended in time after it, or the field's start
  // puts the request and the last read well inside the start of one line.
  int sample_line(const SampleTimes& times, bool* sure);

 private:
  void resync(const LevelChange& sync, std::uint32_t* half_seen);
  std::uint64_t sync_at(std::uint32_t half) const { return start_ + half * halfline_ns; }

  std::uint64_t start_;
};

}  // namespace realport
