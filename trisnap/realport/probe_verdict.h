// A look at the digitizer without a picture (TRISNAP_PROBE): what DIGITIZE's
// probe measured over a few fields of the camera's signal, and what that
// means for a capture, as report lines, a verdict a person can act on and the
// program's exit status.
//
// The probe watches the status lines until the signal line (status bit 3)
// moves, times the syncs of one whole field, then reads every line's sample
// in each of the fields asked for, as a capture's column reads them, on the
// field clock and with the capture's in-time check (capture_timing.h). From
// those moments follow the field and line lengths, which a capture's timing
// model takes to be field_ns and two half-lines: a signal more than
// rate_tolerance off them is one whose fields the field clock cannot follow.
// Lengths up to a quarter off the model's are measured rightly however many
// fields or lines passed unseen between two seen.
//
// Verdicts:
//   probe_healthy    the digitizer answers, its signal is the model's and
//                    fewer than half of the samples were late (those a
//                    capture takes again in later fields)
//   probe_no_answer  the status lines never moved, no field sync came, or
//                    the digitizer stopped answering during the probe
//   probe_unusable   it answers, but its signal is off the model, no field
//                    could be placed, or half of the samples or more were
//                    late, so that captures would not complete
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "realport/capture_timing.h"

namespace realport {

// The exit statuses of a probe.
inline constexpr int probe_healthy = 0;
inline constexpr int probe_no_answer = 4;
inline constexpr int probe_unusable = 5;

// How far the field and line lengths may be off the model's.
inline constexpr double rate_tolerance = 0.001;
// The share of late samples from which captures would not complete.
inline constexpr double unusable_late_share = 0.5;

// Line syncs that must have been seen closely for the lines to be timed.
inline constexpr std::size_t fewest_timed_syncs = 32;

// Fields a probe reads samples in at most.
inline constexpr std::size_t most_probe_fields = 64;

// Moments of events in the order they were seen, the first N of them.
template <std::size_t N>
struct Moments {
  std::array<std::uint64_t, N> at{};
  std::size_t count = 0;

  void add(std::uint64_t t) {
    if (count < N) at[count++] = t;
  }
  std::span<const std::uint64_t> seen() const { return {at.data(), count}; }
};

struct ProbeMeasures {
  // the status lines, watched with the raw sync on the signal line
  std::uint8_t first_status = 0;  // the first read
  bool signal_moved = false;      // the signal line changed before the wait gave up
  std::uint64_t watched_ns = 0;   // how long it was watched
  // the fields
  std::uint16_t fields_wanted = 0;  // fields to read samples in
  std::uint16_t fields_seen = 0;    // of them, fields whose field sync came
  std::uint16_t fields_placed = 0;  // of those, fields the field clock placed surely
  // each field sync's end, where seen closely: fields that passed unseen
  // space them wider, and a pause of the computer may have made one a line
  // sync's end
  Moments<most_probe_fields> rises;
  // each sync of one field seen closely, in order: most of them line syncs
  // one line apart, a few equalizing pulses half a line apart
  Moments<field_halflines> syncs;
  // the samples of the fields placed surely, the only ones a capture reads
  std::uint32_t samples = 0;             // every line of those fields
  std::uint32_t late = 0;                // of them, not surely taken in time
  std::uint64_t quickest_sample_ns = 0;  // from a line's sync seen to its sample's last read
};

// What the system allowed the probe for keeping time.
struct ProbeRights {
  bool host_port = false;      // a host port (else the emulated PC, on its own time)
  bool realtime = false;       // real-time priority while a field is read
  bool memory_locked = false;  // memory locked
  std::string refused;         // what was refused, as RealtimeScheduling says it
};

struct ProbeReport {
  std::vector<std::string> lines;  // the figures, one a line
  std::string verdict;             // said after "trisnap: "
  int status = probe_healthy;
};

// The period of events spaced whole numbers of periods apart, some at
// other spacings, from the spacings within a quarter of a whole number of
// `rough` (the period roughly; the others are left out): repeat_ns as their
// sum over that number, which holds the error of the first and last moment
// only; median_repeat_ns as the median of each one's length over its
// number, which holds a few moments that are wrong. 0 when none is left.
double repeat_ns(std::span<const std::uint64_t> moments, double rough);
double median_repeat_ns(std::span<const std::uint64_t> moments, double rough);
// The median spacing of events; 0 with fewer than two.
double median_spacing_ns(std::span<const std::uint64_t> moments);

// What the measures mean for the digitizer found `where` ("on /dev/parport0").
ProbeReport judge_probe(const ProbeMeasures& measures, const ProbeRights& rights,
                        const std::string& where);

}  // namespace realport
