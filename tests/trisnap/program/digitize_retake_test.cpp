// Captures on an emulated PC whose program is stopped now and then: at
// chosen moments a status read takes far longer than it should, as when a
// multi-tasking system pauses the program. The capture must lose only the
// samples a pause covers, take just those again in later fields of the same
// kind, say so, and give up with INCOMPLETE when they cannot be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "digitize.h"
#include "emulator/camera.h"
#include "platform/ports.h"
#include "support/capture_check.h"
#include "support/digitizer_rig.h"

namespace {

using testing_support::MachineRig;
using testing_support::Window;

constexpr std::uint64_t half_line = emulator::CameraSignal::half_line_ns;
constexpr std::uint64_t field = emulator::CameraSignal::field_ns;

// The machine's digitizer behind a status register that sometimes answers
// late: `pause` is asked at every status read and gives the nanoseconds the
// read stops the program for (0: none).
class PausingDigitizer : public emulator::ParallelDevice {
 public:
  using Pause = std::function<std::uint64_t(std::uint64_t now, emulator::CameraSignal& camera)>;

  PausingDigitizer(MachineRig& rig, Pause pause)
      : ParallelDevice(rig.clock()),
        clock_(rig.clock()),
        inner_(rig.machine().digitizer()),
        pause_(std::move(pause)) {
    rig.machine().printer_port().plug(this);
  }

  void data_written(std::uint8_t value) override { inner_.data_written(value); }
  void control_written(std::uint8_t value) override { inner_.control_written(value); }
  int pauses() const { return pauses_; }

 protected:
  // Asked at every read (nothing is kept): a pause may come at any of them.
  Status status_at(std::uint64_t now) override {
    const std::uint64_t ns = pause_(now, inner_.camera());
    if (ns != 0) {
      clock_.advance_ns(ns);
      ++pauses_;
    }
    return {inner_.status(), 0};
  }

 private:
  emulator::Clock& clock_;
  emulator::Digitizer& inner_;
  Pause pause_;
  int pauses_ = 0;
};

// One pause of `ns` at the first status read after `at`.
PausingDigitizer::Pause once(std::uint64_t at, std::uint64_t ns) {
  return [at, ns, done = false](std::uint64_t now, emulator::CameraSignal&) mutable {
    if (done || now < at) return std::uint64_t{0};
    done = true;
    return ns;
  };
}

struct Capture {
  std::uint16_t result;
  std::string mismatch;
  std::string said;
  std::uint64_t fields;   // fields the capture reached into
  std::uint32_t samples_again, fields_again;
};

Capture capture(MachineRig& rig, const Window& w) {
  std::vector<std::uint8_t> buffer(testing_support::picture_bytes(w), 0xEE);
  IMAGEREQ req = testing_support::request_for(w, buffer.data());
  INITIALIZEDIGITIZER(&req);
  const std::uint64_t start = rig.clock().now_ns();
  ::testing::internal::CaptureStderr();
  const std::uint16_t result = GETPICTURE();
  Capture c{result, "", ::testing::internal::GetCapturedStderr(),
            (rig.clock().now_ns() - start + field - 1) / field, 0, 0};
  c.mismatch = testing_support::mismatches(rig.machine().scene(), w, buffer);
  c.samples_again = RETAKENSAMPLES;
  c.fields_again = RETAKENFIELDS;
  EXPECT_TRUE(platform::interrupts_enabled());
  return c;
}

// A capture of the test card with one pause, which must come out exact.
Capture capture_with_pause(const Window& w, std::uint64_t at, std::uint64_t ns) {
  MachineRig rig(testing_support::test_card());
  PausingDigitizer pausing(rig, once(at, ns));
  const Capture got = capture(rig, w);
  EXPECT_EQ(pausing.pauses(), 1);
  EXPECT_EQ(got.result, 255) << got.said;
  EXPECT_EQ(got.mismatch, "");
  return got;
}

std::string retakes_said(const Capture& c) {
  return "trisnap: " + std::to_string(c.samples_again) + " samples taken again in " +
         (c.fields_again == 0 ? std::string("no") : std::to_string(c.fields_again)) +
         " more fields\n";
}

// The fewest fields a capture of `w` reaches into: one to synchronise on and
// one a column, two an interlaced column.
std::uint64_t fewest_fields(const Window& w) {
  const auto columns = static_cast<std::uint64_t>(testing_support::columns_of(w));
  return (w.vmode == INTERLACED ? 2 * columns : columns) + 1;
}

// The moment field line `line` of the capture's field `n` (0: the first
// column's) has its sync, for a capture begun right after the genlock of
// INITIALIZEDIGITIZER at about 25 us.
std::uint64_t line_sync(int n, int line) {
  return 25'000 + static_cast<std::uint64_t>(n + 1) * field + (40 + 2 * static_cast<std::uint64_t>(line)) * half_line;
}

TEST(DigitizeRetake, APauseLosesOnlyTheLinesItCoversAndTheyAreTakenAgain) {
  struct Case {
    const char* what;
    Window window;
    std::uint64_t at, ns;
    std::uint64_t fields;  // fields the capture reached into
  };
  const Window low{"low", LORES, NONINTERLACED, 0, 0, 200, 6};
  const Window high{"high", HIRES, INTERLACED, 0, 0, 480, 3};
  const Case cases[] = {
      // The lost lines are taken again in the next field of their kind, at
      // their column's count, while the columns after it go on; the lines
      // that takes from a column wait in turn, so only the last column of
      // that kind has lines left after the capture: one more field (an odd
      // one begun at once by a genlock after the last column).
      {"mid-field, first column", low, line_sync(0, 100) + 2'000, 150'000, 6 + 1 + 1},
      {"long, second column", low, line_sync(1, 20) + 2'000, 1'000'000, 6 + 1 + 1},
      {"before the first line", low, line_sync(2, 0) - 100'000, 200'000, 6 + 1 + 1},
      {"last lines, fourth column", low, line_sync(3, 190) + 2'000, 300'000, 6 + 1 + 1},
      {"even field of an interlaced column", high, line_sync(0, 50) + 2'000, 150'000, 2 * 3 + 1 + 1},
      {"odd field of an interlaced column", high, line_sync(3, 50) + 2'000, 150'000, 2 * 3 + 1 + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Capture got = capture_with_pause(c.window, c.at, c.ns);
    EXPECT_EQ(got.fields_again, 1u);
    // The lines wholly inside the pause are lost; the line it ends in may
    // still be read in time; nothing else is.
    const std::uint64_t line = 2 * half_line;
    EXPECT_GE(got.samples_again, (c.ns - line) / line);
    EXPECT_LE(got.samples_again, c.ns / line + 2);
    EXPECT_EQ(got.said, retakes_said(got));
    EXPECT_EQ(got.fields, c.fields);
    EXPECT_EQ(got.fields_again, got.fields - fewest_fields(c.window));
  }
}

TEST(DigitizeRetake, LinesTakenAgainWithinTheFieldsTheCaptureTakesAnywayCostNoField) {
  // A window of 100 rows leaves the last column's field half unread: the
  // odd lines a pause took from the second column reach the last column,
  // and the odd field a genlock begins after it reads them before the time
  // that field would have ended.
  const Window w{"short", LORES, NONINTERLACED, 0, 0, 100, 6};
  const Capture got = capture_with_pause(w, line_sync(1, 20) + 2'000, 150'000);
  EXPECT_GT(got.samples_again, 0u);
  EXPECT_EQ(got.fields, fewest_fields(w));
  EXPECT_EQ(got.fields_again, 0u);
  EXPECT_EQ(got.said, "trisnap: " + std::to_string(got.samples_again) +
                          " samples taken again in no more fields\n");
}

// One pause of `ns` at the first status read after each of `at`, in order.
PausingDigitizer::Pause at_each(std::vector<std::uint64_t> at, std::uint64_t ns) {
  return [at = std::move(at), ns, next = std::size_t{0}](std::uint64_t now, emulator::CameraSignal&) mutable {
    if (next == at.size() || now < at[next]) return std::uint64_t{0};
    ++next;
    return ns;
  };
}

TEST(DigitizeRetake, LinesLostInEveryColumnCostFieldsOnlyAfterTheLastColumn) {
  // A pause of 150 us (two or three lines lost) in the field of every
  // column, each at another line: the capture goes on at one field a column
  // and takes each column's lost lines in the next field of its kind, so
  // only the last column of either kind still needs a field of its own.
  struct Case {
    const char* what;
    Window window;
    int fields_read;  // fields the columns are read in
  };
  const Case cases[] = {
      {"low", {"low", LORES, NONINTERLACED, 0, 0, 200, 20}, 20},
      {"high", {"high", HIRES, INTERLACED, 0, 0, 480, 10}, 2 * 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::uint64_t> at;
    for (int n = 0; n < c.fields_read; ++n) at.push_back(line_sync(n, 20 + 9 * n) + 2'000);
    MachineRig rig(testing_support::test_card());
    PausingDigitizer pausing(rig, at_each(at, 150'000));
    const Capture got = capture(rig, c.window);
    EXPECT_EQ(pausing.pauses(), c.fields_read);
    EXPECT_EQ(got.result, 255) << got.said;
    EXPECT_EQ(got.mismatch, "");
    EXPECT_EQ(got.said, retakes_said(got));
    // One field to synchronise, one for each column's field, and two more
    // at most: an even one, then an odd one begun at once by a genlock.
    EXPECT_LE(got.fields, static_cast<std::uint64_t>(c.fields_read) + 1 + 2);
    EXPECT_LE(got.fields_again, 2u) << got.fields;
    EXPECT_EQ(got.fields_again, got.fields - fewest_fields(c.window));
    EXPECT_GE(got.samples_again, static_cast<std::uint32_t>(c.fields_read));
  }
}

TEST(DigitizeRetake, PausesInTheFieldSyncOrBetweenColumnsCostAFieldNotAPicture) {
  struct Case {
    const char* what;
    Window window;
    std::uint64_t at, ns;
  };
  const Window low{"low", LORES, NONINTERLACED, 0, 0, 200, 6};
  const Window high{"high", HIRES, INTERLACED, 0, 0, 480, 3};
  const std::uint64_t broad = 6 * half_line;  // the field sync's broad pulses begin
  const Case cases[] = {
      {"in the broad pulses", low, line_sync(2, 0) - 40 * half_line + broad + 10'000, 40'000},
      {"over a whole field sync", low, line_sync(3, 0) - 40 * half_line, 400'000},
      {"past the next field's start", low, line_sync(1, 240), 3'000'000},
      {"interlaced, between its fields", high, line_sync(1, 241), 900'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Capture got = capture_with_pause(c.window, c.at, c.ns);
    // A field lost to the pause takes no sample again: only late samples
    // read again are said.
    EXPECT_EQ(got.said, got.samples_again == 0 ? "" : retakes_said(got));
  }
}

TEST(DigitizeRetake, ALineThatIsLateInEveryFieldEndsTheCaptureIncomplete) {
  // Every read while rows 239 and 240 are on (line 120 of either kind of
  // field) stops the program past the line, so that line is never in time.
  MachineRig rig(testing_support::test_card());
  PausingDigitizer pausing(rig, [](std::uint64_t now, emulator::CameraSignal& camera) {
    const int row = camera.frame_row(now);
    return row == 240 || row == 239 ? std::uint64_t{80'000} : std::uint64_t{0};
  });
  const Window w{"low", LORES, NONINTERLACED, 0, 0, 200, 4};
  rig.trace_on();
  const Capture got = capture(rig, w);
  EXPECT_EQ(got.result, INCOMPLETE);
  EXPECT_EQ(MISSINGSAMPLES, 1u);
  // The first column is tried again in the field of the third one and then,
  // after the last column, in MAXRETAKES - 1 fields of its own, the odd
  // fields between them read for the odd columns' line 120.
  EXPECT_EQ(got.fields_again, 2 * (MAXRETAKES - 1) - 1);
  EXPECT_EQ(got.said, retakes_said(got) +
                          "trisnap: capture incomplete: 1 samples of a column not taken in time "
                          "within " + std::to_string(MAXRETAKES) + " more fields\n");
  const std::vector<std::uint8_t> control = rig.trace().writes_to(0x3BE);
  ASSERT_FALSE(control.empty());
  EXPECT_EQ(control.back(), 0x0B) << "the port is left at rest";
}

}  // namespace
