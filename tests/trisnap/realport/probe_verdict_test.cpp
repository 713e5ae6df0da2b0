// What a probe's measures mean: the field and line lengths found from the
// moments of syncs seen, some missed and some wrong, and the verdict and exit
// status each kind of digitizer gets.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "realport/capture_timing.h"
#include "realport/probe_verdict.h"

namespace {

using realport::ProbeMeasures;
using realport::ProbeRights;

// Two half-lines make one line, about 63,556 ns.
constexpr std::uint64_t line_ns = 2 * realport::halfline_ns;
constexpr std::uint64_t origin = 1'000'000'000;

// The period is the time covered divided by the periods it holds, not by the number of events.
// With some missed, 0 to 7,000 holds seven periods although only five moments were seen. In the
// half-spacing case the whole spacings, 1,000 to 3,000 and 3,000 to 4,000, give 3,000 over three
// periods. A result of 0 means that no period could be found.
TEST(ProbeRepeat, PeriodFromMomentsWithMissedAndStrayEvents) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> moments;
    double rough;
    double period;
    double within;
  };
  const Case cases[] = {
      {"evenly spaced", {0, 1000, 2000, 3000, 4000}, 1000, 1000, 0},
      {"some missed", {0, 1000, 3000, 4000, 7000}, 1000, 1000, 0},
      {"a rough period some way off", {0, 1100, 2200, 4400}, 1000, 1100, 0},
      {"half spacings left out", {0, 500, 1000, 3000, 4000, 4500}, 1000, 1000, 0},
      // Only the first and last moments' errors count, spread over all.
      {"jitter of the moments",
       {0, 1005, 1995, 3005, 3995, 5005, 5995, 7005, 7995, 9005, 10000},
       1000,
       1000,
       0},
      {"one moment", {5}, 1000, 0, 0},
      {"no rough period", {0, 1000}, 0, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(realport::repeat_ns(c.moments, c.rough), c.period, c.within) << c.name;
}

// The fourth field is missing and the fifth rise is 17 half-lines early, yet three of the four
// spacings are exactly one field, so both medians stay exact.
TEST(ProbeRepeat, TheMedianLengthHoldsAWrongMoment) {
  const std::uint64_t f = realport::field_ns;
  // The last field sync's end is a line sync's, 17 half-lines early.
  const std::vector<std::uint64_t> rises = {origin, origin + f, origin + 2 * f, origin + 3 * f,
                                            origin + 5 * f - 17 * realport::halfline_ns};
  EXPECT_DOUBLE_EQ(realport::median_repeat_ns(rises, static_cast<double>(f)),
                   static_cast<double>(f));
  // An average over the whole span does feel the wrong moment: 17 half-lines spread over five
  // fields shorten each by 3.4.
  EXPECT_NE(realport::repeat_ns(rises, static_cast<double>(f)), static_cast<double>(f));
  EXPECT_DOUBLE_EQ(realport::median_spacing_ns(rises), static_cast<double>(f));
  // A single moment has no spacing, which gives 0 rather than an error.
  EXPECT_EQ(realport::median_spacing_ns(std::vector<std::uint64_t>{origin}), 0);
}

// A probe of ten fields of a digitizer whose camera runs `pace` times the
// model's length, every field placed, `late` samples late.
ProbeMeasures measured(double pace = 1.0, std::uint32_t late = 0,
                       std::uint64_t quickest_ns = 5'000) {
  // The defaults describe a healthy probe, and the verdict cases below each spoil only the figures
  // they are about.
  ProbeMeasures m;
  m.first_status = 0x08;
  m.signal_moved = true;
  m.watched_ns = 2'000;
  m.fields_wanted = m.fields_seen = m.fields_placed = 10;
  const auto field = static_cast<std::uint64_t>(pace * static_cast<double>(realport::field_ns));
  const auto line = static_cast<std::uint64_t>(pace * static_cast<double>(line_ns));
  for (std::uint64_t i = 0; i < 10; ++i) m.rises.add(origin + i * field);
  // Six equalizing pulses half a line apart, then the line syncs.
  for (std::uint64_t i = 0; i < 6; ++i) m.syncs.add(origin + i * line / 2);
  // The line syncs begin three lines after the origin, just where the six half-line pulses end.
  // The half spacings before them must not be taken for short lines.
  for (std::uint64_t i = 0; i < 250; ++i) m.syncs.add(origin + 3 * line + i * line);
  // Ten fields of samples come to 2,430, so 73 late is 3.0%, 1,215 is 50.0% and 1,500 is 61.7%.
  m.samples = 10 * realport::field_lines;
  m.late = late;
  m.quickest_sample_ns = quickest_ns;
  return m;
}

ProbeRights all_rights() { return {true, true, true, ""}; }
// The first flag says whether real-time rights matter at all. With it false, the two missing
// rights are neither reported as refused nor blamed.
ProbeRights emulated() { return {false, false, false, ""}; }
ProbeRights without_priority() {
  return {true, false, true, "real-time priority (Operation not permitted)"};
}
ProbeRights without_locking() {
  return {true, true, false, "memory locking (Cannot allocate memory)"};
}

TEST(ProbeVerdict, EachKindOfDigitizerGetsItsVerdictAndStatus) {
  ProbeMeasures silent;
  silent.first_status = 0x78;
  silent.watched_ns = 100'000'000;
  // The signal still moves here, which is what separates a missing camera signal from a digitizer
  // that never answers.
  ProbeMeasures no_field = measured();
  no_field.fields_seen = no_field.fields_placed = 0;
  no_field.rises = {};
  // All ten rises stay in the measures, so it is the count of fields seen, 3 of the 10 wanted,
  // that must decide this verdict.
  ProbeMeasures stopped = measured();
  stopped.fields_seen = stopped.fields_placed = 3;
  // Samples are counted in placed fields only, so without a placed field there are none, and the
  // share of late samples has nothing to divide by.
  ProbeMeasures unplaced = measured();
  unplaced.fields_placed = 0;
  unplaced.samples = unplaced.late = 0;
  unplaced.quickest_sample_ns = 0;
  ProbeMeasures few_syncs = measured();
  // Cutting the count to 20 leaves the six half-line pulses and 14 line syncs. That is too few to
  // time the lines, so the verdict rests on the fields alone.
  few_syncs.syncs.count = 20;
  ProbeMeasures lines_off = measured();
  // Only the syncs come from the slower camera; the rises keep the model's pace, so the verdict
  // must name the lines and not the fields.
  lines_off.syncs = measured(1.01).syncs;

  struct Case {
    const char* name;
    ProbeMeasures measures;
    ProbeRights rights;
    int status;
    std::string verdict;
  };
  // A pace 0.09% off passes and one 0.2% off is refused, so the tolerance lies between them. Late
  // samples are fatal at 50% but not at 3%. The cause named depends on more than the share: a
  // quickest sample above 60 us blames the port, otherwise a refused right is blamed, and with
  // every right held the computer's own pauses are.
  const Case cases[] = {
      {"healthy", measured(), all_rights(), realport::probe_healthy,
       "the digitizer answers; fields every 16.68 ms; no sample late"},
      {"on the emulated PC", measured(), emulated(), realport::probe_healthy,
       "the digitizer answers; fields every 16.68 ms; no sample late"},
      {"status lines that never move", silent, all_rights(), realport::probe_no_answer,
       "no digitizer answers on /dev/parport0: its status lines read 0x78 and never changed in "
       "100 ms; is the digitizer plugged into this port and switched on?"},
      {"no field sync", no_field, all_rights(), realport::probe_no_answer,
       "the digitizer's status lines change on /dev/parport0, but no field sync came: is the "
       "camera connected to the digitizer and switched on?"},
      {"stopped answering", stopped, all_rights(), realport::probe_no_answer,
       "the digitizer stopped answering on /dev/parport0 after 3 of 10 fields: check the cable "
       "and the camera's signal"},
      {"a slow camera", measured(1.1), all_rights(), realport::probe_unusable,
       "the digitizer answers, but its fields come every 18.35 ms, not 16.68 ms, and its lines "
       "every 69.91 us, not 63.56 us: a capture cannot keep its place in this signal; give the "
       "digitizer a camera with an NTSC signal (59.94 fields a second)"},
      {"a fast camera, just beyond the tolerance", measured(0.998), all_rights(),
       realport::probe_unusable,
       "the digitizer answers, but its fields come every 16.65 ms, not 16.68 ms, and its lines "
       "every 63.43 us, not 63.56 us: a capture cannot keep its place in this signal; give the "
       "digitizer a camera with an NTSC signal (59.94 fields a second)"},
      {"a camera within the tolerance", measured(1.0009), all_rights(), realport::probe_healthy,
       "the digitizer answers; fields every 16.70 ms; no sample late"},
      {"only the lines off", lines_off, all_rights(), realport::probe_unusable,
       "the digitizer answers, but its lines every 64.19 us, not 63.56 us: a capture cannot keep "
       "its place in this signal; give the digitizer a camera with an NTSC signal (59.94 fields a "
       "second)"},
      {"too few line syncs to time the lines", few_syncs, all_rights(), realport::probe_healthy,
       "the digitizer answers; fields every 16.68 ms; no sample late"},
      {"no field placed", unplaced, without_priority(), realport::probe_unusable,
       "the digitizer answers; fields every 16.68 ms; but no field could be placed on the field "
       "clock without real-time rights: run as root or grant cap_sys_nice"},
      {"a port too slow", measured(1.0, 2430, 75'300), all_rights(), realport::probe_unusable,
       "the digitizer answers; fields every 16.68 ms; but 100.0% of samples late, too many for a "
       "capture; the port is too slow for the digitizer (the quickest sample took 75.3 us, 60 us "
       "are allowed)"},
      {"half late without real-time rights", measured(1.0, 1215), without_priority(),
       realport::probe_unusable,
       "the digitizer answers; fields every 16.68 ms; but 50.0% of samples late, too many for a "
       "capture without real-time rights: run as root or grant cap_sys_nice"},
      {"half late with every right", measured(1.0, 1500), all_rights(), realport::probe_unusable,
       "the digitizer answers; fields every 16.68 ms; but 61.7% of samples late, too many for a "
       "capture; this computer stops the program too often: close busy programs"},
      {"some late without real-time rights", measured(1.0, 73), without_priority(),
       realport::probe_healthy,
       "the digitizer answers; fields every 16.68 ms; 3.0% of samples late without real-time "
       "rights: run as root or grant cap_sys_nice"},
      {"some late without locked memory", measured(1.0, 73), without_locking(),
       realport::probe_healthy,
       "the digitizer answers; fields every 16.68 ms; 3.0% of samples late without locked "
       "memory: run as root or grant cap_ipc_lock"},
      {"some late with every right", measured(1.0, 73), all_rights(), realport::probe_healthy,
       "the digitizer answers; fields every 16.68 ms; 3.0% of samples late, taken again in later "
       "fields"},
  };
  for (const Case& c : cases) {
    // The last argument is the phrase naming the port, which the verdicts about a silent or
    // failing digitizer quote.
    const realport::ProbeReport report =
        realport::judge_probe(c.measures, c.rights, "on /dev/parport0");
    EXPECT_EQ(report.status, c.status) << c.name;
    EXPECT_EQ(report.verdict, c.verdict) << c.name;
  }
}

TEST(ProbeVerdict, TheReportGivesEveryFigure) {
  const std::vector<std::string> healthy =
      realport::judge_probe(measured(1.0, 73), without_priority(), "on /dev/parport0").lines;
  // A length within the tolerance is shown beside the model's; one outside it is given as a
  // percentage longer, as in the slow camera's report below.
  const std::vector<std::string> expected = {
      "status lines: change (0x08 at first)",
      "field syncs: 10 of 10 came, 10 placed on the field clock",
      "fields: every 16.683 ms (the model's 16.683 ms)",
      "lines: every 63.556 us (the model's 63.556 us), 262.5 a field",
      "samples: 2430 in the placed fields, 73 late (3.0%); the quickest took 5.0 us of the 60 us "
      "allowed",
      "real-time: refused: real-time priority (Operation not permitted)",
  };
  EXPECT_EQ(healthy, expected);

  const std::vector<std::string> slow =
      realport::judge_probe(measured(1.1), emulated(), "on the emulated PC").lines;
  // An assertion that ends the test, since the indexing below reaches the sixth line. At a pace of
  // 1.1 the field and the line stretch alike, so the report still gives 262.5 lines a field.
  ASSERT_EQ(slow.size(), 6u);
  EXPECT_EQ(slow[2], "fields: every 18.352 ms, 10.00% longer than the model's 16.683 ms");
  EXPECT_EQ(slow[3],
            "lines: every 69.911 us, 10.00% longer than the model's 63.556 us, 262.5 a field");
  EXPECT_EQ(slow[5], "real-time: not needed (the emulated PC keeps its own time)");
}

}  // namespace
