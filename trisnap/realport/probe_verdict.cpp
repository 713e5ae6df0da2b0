/*
 * Turns a probe's measurements into report lines, a verdict in words and a status. A signal that
 * never moved is settled at once; otherwise the field and line lengths are worked out one time
 * from the recorded moments and given to both the figures and the verdict, so the two agree. The
 * verdict takes the first case that applies, so the order of its tests matters and later cases
 * rely on earlier ones having been ruled out. A length of 0 stands for one that could not be
 * measured.
 */
#include "realport/probe_verdict.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace realport {
namespace {

// The camera's model: a field, and a line of two half-lines.
constexpr double model_field_ns = static_cast<double>(field_ns);
// 2 x 31,778 ns is 63,556 ns a line, so the model's field of 16,683,450 ns holds 262.5 lines.
constexpr double model_line_ns = 2.0 * static_cast<double>(halfline_ns);

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));

// Text past 511 characters is cut off, so a very long `where` shortens the message it is formatted
// into.
std::string format(const char* pattern, ...) {
  char text[512];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// "16.68 ms (the model's 16.68 ms)" or "18.54 ms, 11.11% longer than the
// model's 16.68 ms"; `unit` nanoseconds make one of `name`.
std::string against_model(double measured, double model, double unit, const char* name) {
  const double off = measured / model - 1.0;
  // The same tolerance as in on_model(), so a length reported here as the model's is not one the
  // verdict objects to.
  if (std::fabs(off) <= rate_tolerance)
    return format("%.3f %s (the model's %.3f %s)", measured / unit, name, model / unit, name);
  return format("%.3f %s, %.2f%% %s than the model's %.3f %s", measured / unit, name,
                std::fabs(off) * 100.0, off > 0 ? "longer" : "shorter", model / unit, name);
}

// A length of 0 is not on the model either, so callers test for a measured length first.
bool on_model(double measured, double model) {
  return measured > 0 && std::fabs(measured / model - 1.0) <= rate_tolerance;
}

std::string share(std::uint32_t part, std::uint32_t whole) {
  return format("%.1f%%", 100.0 * part / whole);
}

std::string rights_line(const ProbeRights& rights) {
  if (!rights.host_port) return "real-time: not needed (the emulated PC keeps its own time)";
  if (rights.refused.empty()) return "real-time: priority and locked memory obtained";
  return "real-time: refused: " + rights.refused;
}

// What real-time rights the probe lacked, as the words after a share of
// late samples; empty when it lacked none.
std::string missing_rights(const ProbeRights& rights) {
  // Priority is looked at before locked memory; when both are lacking, only the priority is named.
  if (rights.host_port && !rights.realtime)
    return " without real-time rights: run as root or grant cap_sys_nice";
  if (rights.host_port && !rights.memory_locked)
    return " without locked memory: run as root or grant cap_ipc_lock";
  return "";
}

// Why samples were late, and what a person can do about it.
std::string late_remedy(const ProbeMeasures& m, const ProbeRights& rights) {
  // When even the quickest sample overran the limit, more rights or a quieter computer would not
  // help, so this is tested first. A quickest sample of 72,000 ns is reported as 72.0 us against
  // 60 us.
  if (m.quickest_sample_ns > in_time_ns)
    return format(
        "; the port is too slow for the digitizer (the quickest sample took %.1f us, "
        "%.0f us are allowed)",
        static_cast<double>(m.quickest_sample_ns) / 1000.0,
        static_cast<double>(in_time_ns) / 1000.0);
  const std::string rights_lacked = missing_rights(rights);
  if (!rights_lacked.empty()) return rights_lacked;
  return "; this computer stops the program too often: close busy programs";
}

// The whole number of `rough` periods `gap` spans, when it lies within a
// quarter of one; else 0.
double whole_periods(double gap, double rough) {
  // The rough period is 0 when there were too few moments to give one. With a rough period of 100,
  // a gap of 290 is 2.9 periods and counts as 3; a gap of 140 is 0.4 away from 1 and gives 0; a
  // gap of 20 rounds to 0 periods and is refused too.
  if (rough <= 0) return 0;
  const double whole = std::round(gap / rough);
  return whole >= 1 && std::fabs(gap / rough - whole) <= 0.25 ? whole : 0;
}

// The middle value (the upper one of an even count); 0 for none.
double median(std::vector<double>& values) {
  if (values.empty()) return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  // Puts only the middle element in its sorted place, which is enough here but reorders the
  // caller's vector. Of four values, index 2 is taken, the third smallest.
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

}  // namespace

// Divides the summed gaps by the summed periods: gaps of 100 and 201 at a rough 100 give 301 / 3,
// about 100.3. While no gap is dropped, the errors of the inner moments cancel and only those of
// the first and last remain, spread over all periods. The moments must be in ascending order, or
// the unsigned difference wraps.
double repeat_ns(std::span<const std::uint64_t> moments, double rough) {
  double spanned = 0;
  double periods = 0;
  for (std::size_t i = 1; i < moments.size(); ++i) {
    const auto gap = static_cast<double>(moments[i] - moments[i - 1]);
    const double whole = whole_periods(gap, rough);
    // A gap that fits no whole number of periods is left out of both sums, so it does not distort
    // the mean.
    if (whole == 0) continue;
    spanned += gap;
    periods += whole;
  }
  return periods > 0 ? spanned / periods : 0;
}

// Reduces each gap to one period before taking the median, so a few badly timed gaps do not pull
// the result as they would a mean.
double median_repeat_ns(std::span<const std::uint64_t> moments, double rough) {
  std::vector<double> lengths;
  for (std::size_t i = 1; i < moments.size(); ++i) {
    const auto gap = static_cast<double>(moments[i] - moments[i - 1]);
    const double whole = whole_periods(gap, rough);
    if (whole != 0) lengths.push_back(gap / whole);
  }
  return median(lengths);
}

// Needs no rough period, so it can supply the one the other two functions ask for. Fewer than two
// moments give 0.
double median_spacing_ns(std::span<const std::uint64_t> moments) {
  std::vector<double> gaps;
  for (std::size_t i = 1; i < moments.size(); ++i)
    gaps.push_back(static_cast<double>(moments[i] - moments[i - 1]));
  return median(gaps);
}

namespace {

// The field and line lengths the moments give; 0 where they give none.
struct Lengths {
  double field;
  double line;
};

Lengths lengths_of(const ProbeMeasures& m) {
  // Fields that passed unseen space the field syncs wider: the median
  // spacing is a whole number of fields, the one nearest the model's.
  const double spacing = median_spacing_ns(m.rises.seen());
  // If every second field was seen, the spacing is near 33.37 ms, the quotient rounds to 2 and the
  // rough field is 16.68 ms. A camera at 18.54 ms rounds to 1 and keeps its own length, so its
  // deviation is not hidden. The floor of 1.0 prevents a division by zero when the spacing is 0 or
  // very short.
  const double field = median_repeat_ns(
      m.rises.seen(), spacing / std::max(1.0, std::round(spacing / model_field_ns)));
  // The median gap itself serves as the rough line, so a gap widened by an unseen sync counts as
  // two lines.
  const double line = m.syncs.count >= fewest_timed_syncs
                          ? repeat_ns(m.syncs.seen(), median_spacing_ns(m.syncs.seen()))
                          : 0;
  return {field, line};
}

std::string samples_line(const ProbeMeasures& m) {
  // Also keeps share() from dividing by zero samples.
  if (m.samples == 0) return format("samples: none read (no field placed)");
  return format(
      "samples: %u in the placed fields, %u late (%s); the quickest took %.1f us of "
      "the %.0f us allowed",
      m.samples, m.late, share(m.late, m.samples).c_str(),
      static_cast<double>(m.quickest_sample_ns) / 1000.0, static_cast<double>(in_time_ns) / 1000.0);
}

// The report's lines on a digitizer whose status lines moved.
std::vector<std::string> figures(const ProbeMeasures& m, const ProbeRights& rights,
                                 const Lengths& length) {
  std::vector<std::string> lines;
  lines.push_back(format("status lines: change (0x%02X at first)", m.first_status));
  lines.push_back(format("field syncs: %u of %u came, %u placed on the field clock", m.fields_seen,
                         m.fields_wanted, m.fields_placed));
  // Without a field sync there is nothing to time or sample, so the report ends after two lines.
  if (m.fields_seen == 0) return lines;
  lines.push_back(length.field > 0
                      ? "fields: every " + against_model(length.field, model_field_ns, 1e6, "ms")
                      : "fields: not measured (no two field syncs seen closely)");
  // A line length without a field length is still reported, with 0.0 lines a field.
  lines.push_back(
      length.line > 0
          ? "lines: every " + against_model(length.line, model_line_ns, 1e3, "us") +
                format(", %.1f a field", length.field > 0 ? length.field / length.line : 0.0)
          : format("lines: not measured (%zu syncs seen closely, %zu needed)", m.syncs.count,
                   fewest_timed_syncs));
  lines.push_back(samples_line(m));
  lines.push_back(rights_line(rights));
  return lines;
}

struct Verdict {
  std::string text;
  int status;
};

// The verdict on a digitizer whose status lines moved.
Verdict verdict_of(const ProbeMeasures& m, const ProbeRights& rights, const std::string& where,
                   const Lengths& length) {
  if (m.fields_seen == 0)
    return {"the digitizer's status lines change " + where +
                ", but no field sync came: is the camera connected to the digitizer and "
                "switched on?",
            probe_no_answer};
  if (m.fields_seen < m.fields_wanted)
    return {format("the digitizer stopped answering %s after %u of %u fields: check the cable "
                   "and the camera's signal",
                   where.c_str(), m.fields_seen, m.fields_wanted),
            probe_no_answer};
  // An unmeasured length does not count as off, so too few syncs alone do not condemn the camera.
  const bool field_off = length.field > 0 && !on_model(length.field, model_field_ns);
  const bool line_off = length.line > 0 && !on_model(length.line, model_line_ns);
  // Tested before placing and lateness, so that a signal at the wrong rate is not blamed on this
  // computer's speed or rights.
  if (field_off || line_off) {
    // Both phrases are built, but only those of lengths found off are used, so an unmeasured
    // length does not show up as 0.00.
    const std::string fields = format("its fields come every %.2f ms, not %.2f ms",
                                      length.field / 1e6, model_field_ns / 1e6);
    const std::string lines =
        format("its lines every %.2f us, not %.2f us", length.line / 1e3, model_line_ns / 1e3);
    return {"the digitizer answers, but " +
                (field_off && line_off ? fields + ", and " + lines
                 : field_off           ? fields
                                       : lines) +
                ": a capture cannot keep its place in this signal; give the digitizer a camera "
                "with an NTSC signal (59.94 fields a second)",
            probe_unusable};
  }
  // A field length of 0 here means not timed; a measured one has passed the rate test above.
  const std::string answers = "the digitizer answers; " +
                              (length.field > 0 ? format("fields every %.2f ms", length.field / 1e6)
                                                : std::string("fields not timed"));
  if (m.fields_placed == 0)
    return {answers + "; but no field could be placed on the field clock" + late_remedy(m, rights),
            probe_unusable};
  // The cast matters: integer division would turn any share below one into 0. A share exactly at
  // the limit already makes the port unusable.
  if (static_cast<double>(m.late) / m.samples >= unusable_late_share)
    return {answers + "; but " + share(m.late, m.samples) +
                " of samples late, too many for a capture" + late_remedy(m, rights),
            probe_unusable};
  // Lacking rights are not mentioned when no sample was late; the report's real-time line still
  // shows them.
  if (m.late == 0) return {answers + "; no sample late", probe_healthy};
  // Some late samples below the limit still count as healthy. The words about lacking rights, when
  // there are any, take the place of the remark that samples are taken again.
  const std::string rights_lacked = missing_rights(rights);
  return {answers + "; " + share(m.late, m.samples) + " of samples late" +
              (rights_lacked.empty() ? ", taken again in later fields" : rights_lacked),
          probe_healthy};
}

}  // namespace

ProbeReport judge_probe(const ProbeMeasures& m, const ProbeRights& rights,
                        const std::string& where) {
  ProbeReport report;
  // Decided before any length is worked out; this report has a single line and says nothing of
  // real-time rights.
  if (!m.signal_moved) {
    const double watched_ms = static_cast<double>(m.watched_ns) / 1e6;
    report.lines.push_back(
        format("status lines: never changed in %.0f ms (0x%02X)", watched_ms, m.first_status));
    report.verdict = format(
        "no digitizer answers %s: its status lines read 0x%02X and never changed in %.0f ms; is "
        "the digitizer plugged into this port and switched on?",
        where.c_str(), m.first_status, watched_ms);
    report.status = probe_no_answer;
    return report;
  }
  const Lengths length = lengths_of(m);
  report.lines = figures(m, rights, length);
  // Not const, so that its text can be moved into the report.
  Verdict verdict = verdict_of(m, rights, where, length);
  report.verdict = std::move(verdict.text);
  report.status = verdict.status;
  return report;
}

}  // namespace realport
