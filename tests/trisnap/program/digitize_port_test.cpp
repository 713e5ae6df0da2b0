// The DIGITIZE module's conversation with the printer port and the timer,
// checked on the recorded bus trace.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "digitize.h"
#include "emulator/bus.h"
#include "emulator/trace.h"
#include "support/digitizer_rig.h"

namespace {

using emulator::BusEvent;
using testing_support::MachineRig;
using testing_support::ScriptedStatus;
using testing_support::WaveformDevice;

// The port's three registers sit side by side, data at the base, then status, then control. Only
// InitialisationResetsProgramsTheTimerAndSetsReady uses another base, so it spells out its own
// port numbers.
constexpr std::uint16_t base = 0x3BC;
constexpr std::uint16_t status_port = base + 1;
constexpr std::uint16_t control_port = base + 2;

IMAGEREQ small_request(std::uint8_t* buffer, HORIZMODE h = HIRES, VERTMODE v = NONINTERLACED) {
  IMAGEREQ req{};
  req.COMPUTERTYPE = COMPUTER(5);
  req.PRTBASE = base;
  req.HMODE = h;
  req.VMODE = v;
  req.PICTBUF = buffer;
  req.FIRSTLINE = 10;
  req.FIRSTPIXEL = 100;
  req.LASTLINE = 14;
  req.LASTPIXEL = 103;
  return req;
}

// Keeps the order of writes across all ports, the timer's included, but drops times, reads and
// mask changes; a test that cares about those must look at the events themselves.
std::vector<std::pair<std::uint16_t, std::uint8_t>> writes(const emulator::Trace& trace) {
  std::vector<std::pair<std::uint16_t, std::uint8_t>> out;
  for (const BusEvent& e : trace.events())
    if (e.kind == BusEvent::Kind::out) out.emplace_back(e.port, e.value);
  return out;
}

TEST(DigitizePort, SendPixelCountWritesNineValuesWithTheirPauses) {
  MachineRig rig;
  IMAGEREQ req = small_request(nullptr);
  INITIALIZEDIGITIZER(&req);
  // Tracing starts after the initialisation, which sends a pixel count of its own that would
  // otherwise come first in the trace.
  rig.trace_on();
  SETPIXELCOUNT(0x0123);

  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {base, 0x23}, {control_port, 0x0A}, {control_port, 0x0B},
      {base, 0x01}, {control_port, 0x03}, {control_port, 0x02},
      {control_port, 0x03}, {control_port, 0x09}, {control_port, 0x0B}};
  EXPECT_EQ(writes(rig.trace()), expected);
  // writes() would hide a read or a mask change, so the full event count is compared too. It has
  // to be an ASSERT because the loop below indexes all nine events.
  ASSERT_EQ(rig.trace().events().size(), expected.size()) << "nothing is read back";

  // Settle after every write but the third and the last, which get the
  // shorter I/O recovery pause.
  const std::vector<std::uint64_t> gaps = {1500, 1500, 1300, 1500, 1500, 1500, 1500, 1500};
  // Gap i lies between events i and i + 1, so nine writes give eight gaps; the 1300 is the pause
  // after the third write. No event follows the ninth, so its pause is not measured here.
  for (std::size_t i = 0; i < gaps.size(); ++i)
    EXPECT_EQ(rig.trace().events()[i + 1].time_ns - rig.trace().events()[i].time_ns, gaps[i])
        << "after write " << i + 1;
  EXPECT_EQ(rig.machine().digitizer().pixel_count(), 0x0123);
}

TEST(DigitizePort, SampleReadJoinsTheTwoStatusBytes) {
  struct Case {
    std::vector<std::uint8_t> status;  // in the order the reads come
    std::uint8_t sample;
  };
  // The first low status only ends a first wait; the second gives the low four bits from its high
  // nibble, and the last byte gives bits 4-5. So 0xA7 and 0x10 make 0x0A + 0x10 = 26. 0xF0 ends a
  // wait where 0xF8 does not: bit 3 is the level waited on.
  const Case cases[] = {
      {{0xA7, 0xA7, 0x10}, 26},
      {{0xF0, 0xF0, 0xFF}, 63},        // s2 bits 6-7 and 0-3 are not sample bits
      {{0x00, 0x00, 0xCF}, 0},
      {{0x57, 0x57, 0x20}, 0x25},
      // Waits past high levels, and keeps the status that showed ready.
      {{0x08, 0xF8, 0x00, 0xF8, 0xF8, 0xA7, 0x10}, 26},
  };
  for (const Case& c : cases) {
    MachineRig rig;
    IMAGEREQ req = small_request(nullptr);
    INITIALIZEDIGITIZER(&req);
    // Plugged in after the initialisation, so that no scripted byte can be used up before
    // READSAMPLE makes its first read.
    ScriptedStatus script(c.status);
    rig.machine().printer_port().plug(&script);
    rig.trace_on();
    std::uint8_t sample = 0xEE;
    ASSERT_EQ(READSAMPLE(&sample), 255);
    EXPECT_EQ(sample, c.sample);
    // An exact count catches both a wait that ends early and a surplus read. In the seven-byte
    // case the first wait takes three reads, the second three, and the last byte one.
    EXPECT_EQ(script.reads(), c.status.size());
    EXPECT_EQ(rig.trace().writes_to(control_port),
              (std::vector<std::uint8_t>{0x0D, 0x0F, 0x07, 0x0F}));
  }
}

// A waveform of one field: a long low, a high gap, then `pulses` short lows
// of 4.7 us each on a 63.5 us line, then a high gap before the next long low.
std::vector<WaveformDevice::Segment> field_waveform(int pulses) {
  // True marks a low stretch, and the lengths are in nanoseconds.
  std::vector<WaveformDevice::Segment> s = {{true, 100'000}, {false, 60'000}};
  for (int i = 0; i < pulses; ++i) {
    s.push_back({true, 4'700});
    s.push_back({false, 58'800});
  }
  s.push_back({false, 60'000});
  return s;
}

TEST(DigitizePort, SyncsPerFieldCountsShortPulsesBetweenLongLows) {
  // The result is the number of short pulses plus 7, even with no pulse at all. 255 pulses give
  // 262, which would wrap to 6 in a byte, so the count needs 16 bits.
  const std::pair<int, std::uint16_t> cases[] = {{0, 7}, {1, 8}, {40, 47}, {255, 262}};
  for (const auto& [pulses, count] : cases) {
    SCOPED_TRACE(pulses);
    MachineRig rig;
    IMAGEREQ req = small_request(nullptr);
    INITIALIZEDIGITIZER(&req);
    // The waveform's time zero is the present moment, so SYNCSPERFIELD starts at the beginning of
    // a long low.
    WaveformDevice wave(rig.clock(), field_waveform(pulses), rig.clock().now_ns());
    rig.machine().printer_port().plug(&wave);
    rig.trace_on();
    EXPECT_EQ(SYNCSPERFIELD(), count);

    // Masked for the whole run; control left watching the sync.
    const auto& events = rig.trace().events();
    ASSERT_GE(events.size(), 2u);
    EXPECT_EQ(events.front().kind, BusEvent::Kind::mask);
    EXPECT_EQ(events.back().kind, BusEvent::Kind::unmask);
    // Looks at everything between the first mask and the last unmask, so a brief unmasking halfway
    // through the count would fail.
    for (std::size_t i = 1; i + 1 < events.size(); ++i)
      EXPECT_TRUE(events[i].kind == BusEvent::Kind::in || events[i].kind == BusEvent::Kind::out);
    EXPECT_EQ(rig.trace().writes_to(control_port).back(), 0x01);
  }
}

TEST(DigitizePort, OnlyALowOutlastingTheShortDelayIsAFieldSync) {
  // A first low of the given length, then a long low 300 us later; the wait
  // must end inside the first low only when it outlasts SHORTDELAY (15 us).
  const std::pair<std::uint64_t, bool> cases[] = {
      {2'000, false}, {5'000, false}, {10'000, false}, {14'000, false},
      {30'000, true}, {60'000, true}};
  for (const auto& [length, is_field_sync] : cases) {
    SCOPED_TRACE(length);
    MachineRig rig;
    IMAGEREQ req = small_request(nullptr);
    INITIALIZEDIGITIZER(&req);
    const std::uint64_t start = rig.clock().now_ns();
    const std::uint64_t first_low = start + 50'000;
    // With a 14 us low, the first low spans 50 to 64 us after the start and the long one begins at
    // 364 us, so the wait must end from 379 us to before 464 us. With 30 us it must end from 65 us
    // to before 80 us, while the first low still lasts.
    const std::uint64_t long_low = first_low + length + 300'000;
    WaveformDevice wave(rig.clock(),
                        {{false, 50'000}, {true, length}, {false, 300'000}, {true, 100'000},
                         {false, 10'000'000}},
                        start);
    rig.machine().printer_port().plug(&wave);
    ASSERT_EQ(WAITSYNCLOW(), 255);
    const std::uint64_t end = rig.clock().now_ns();
    if (is_field_sync) {
      EXPECT_GE(end, first_low + 15'000);
      EXPECT_LT(end, first_low + length);
    } else {
      EXPECT_GE(end, long_low + 15'000);
      EXPECT_LT(end, long_low + 100'000);
    }
  }
}

TEST(DigitizePort, GetPictureBeforeInitialisationTouchesNothing) {
  MachineRig rig;
  std::vector<std::uint8_t> buffer(64, 0xEE);
  IMAGEREQ req = small_request(buffer.data());
  REQUESTPTR = &req;  // a record alone does not make the module ready
  rig.trace_on();
  const std::uint64_t before = rig.clock().now_ns();
  EXPECT_EQ(GETPICTURE(), 0);
  EXPECT_TRUE(rig.trace().events().empty());
  // The trace shows only bus events, so the unchanged clock is what proves that no time was spent
  // waiting.
  EXPECT_EQ(rig.clock().now_ns(), before);
  EXPECT_EQ(buffer, std::vector<std::uint8_t>(64, 0xEE));
}

TEST(DigitizePort, PortBaseIsTakenOnlyAtInitialisation) {
  MachineRig rig;
  std::vector<std::uint8_t> buffer(64, 0xEE);
  IMAGEREQ req = small_request(buffer.data());
  INITIALIZEDIGITIZER(&req);
  // The module keeps the request's address, not just its values, so this change is within its
  // reach during the capture and must still have no effect on the ports.
  req.PRTBASE = 0x378;
  rig.trace_on();
  ASSERT_EQ(GETPICTURE(), 255);
  std::set<std::uint16_t> ports;
  for (const BusEvent& e : rig.trace().events())
    if (e.kind == BusEvent::Kind::in || e.kind == BusEvent::Kind::out) ports.insert(e.port);
  // Equality also rules out 0x42 and 0x43: the timer is programmed at initialisation, and a
  // capture does not program it again.
  EXPECT_EQ(ports, (std::set<std::uint16_t>{base, status_port, control_port, 0x61, 0x62}));
  EXPECT_EQ(DATAPORT, base);
}

TEST(DigitizePort, InitialisationResetsProgramsTheTimerAndSetsReady) {
  MachineRig rig;
  IMAGEREQ req = small_request(nullptr);
  req.PRTBASE = 0x278;
  rig.trace_on();
  // Success is 0 here, whereas GETPICTURE, READSAMPLE and WAITSYNCLOW report it as 255.
  EXPECT_EQ(INITIALIZEDIGITIZER(&req), 0);
  EXPECT_EQ(READYFLAG, 255);
  EXPECT_EQ(REQUESTPTR, &req);
  EXPECT_EQ(DATAPORT, 0x278);
  EXPECT_EQ(STATUSPORT, 0x279);
  EXPECT_EQ(CONTROLPORT, 0x27A);

  // Reset, the count 0, then the one-shot of 18 ticks.
  const std::vector<std::pair<std::uint16_t, std::uint8_t>> expected = {
      {0x27A, 0x0B}, {0x61, 0x00}, {0x61, 0x01}, {0x27A, 0x01}, {0x27A, 0x0B},
      {0x278, 0x00}, {0x27A, 0x0A}, {0x27A, 0x0B}, {0x278, 0x00}, {0x27A, 0x03},
      {0x27A, 0x02}, {0x27A, 0x03}, {0x27A, 0x09}, {0x27A, 0x0B},
      {0x43, 0xB2}, {0x42, 0x12}, {0x42, 0x00}};
  // The nine writes from the first 0x278 on are SETPIXELCOUNT's sequence with both bytes zero. The
  // timer count goes low byte first, 0x12 then 0x00; 18 ticks of the PC's 1.193 MHz timer clock
  // last about 15.1 us, the SHORTDELAY.
  EXPECT_EQ(writes(rig.trace()), expected);
}

TEST(DigitizePort, InterruptsAreMaskedFromEachColumnsSyncToItsLastSample) {
  for (VERTMODE v : {NONINTERLACED, INTERLACED}) {
    SCOPED_TRACE(v);
    MachineRig rig;
    std::vector<std::uint8_t> buffer(64, 0);
    IMAGEREQ req = small_request(buffer.data(), HIRES, v);
    // Interlaced, the last line is halved but the first is not: 8 / 2 - 2 = 2 lines from each
    // field, 4 rows. The default 10 to 14 would give a reversed range.
    req.FIRSTLINE = 2;
    req.LASTLINE = 8;
    INITIALIZEDIGITIZER(&req);
    rig.trace_on();
    ASSERT_EQ(GETPICTURE(), 255);

    bool masked = false;
    int masks = 0;
    // Control values written since the latest status read; at an unmask these are the ones that
    // followed the column's last sample.
    std::vector<std::uint8_t> since_last_status;
    for (const BusEvent& e : rig.trace().events()) {
      switch (e.kind) {
        case BusEvent::Kind::mask:
          EXPECT_FALSE(masked);
          masked = true;
          ++masks;
          break;
        case BusEvent::Kind::unmask:
          EXPECT_TRUE(masked);
          masked = false;
          // Between a column's last sample and the unmasking: control only.
          EXPECT_EQ(since_last_status, (std::vector<std::uint8_t>{0x0F, 0x0B}));
          break;
        case BusEvent::Kind::in:
          // Other input ports, such as the timer's, may be read with interrupts enabled; only
          // status reads must be masked.
          if (e.port == status_port) {
            EXPECT_TRUE(masked) << "status read at " << e.time_ns;
            since_last_status.clear();
          }
          break;
        case BusEvent::Kind::out:
          if (e.port == base) {
            EXPECT_FALSE(masked) << "count sent while masked";
          }
          if (e.port == control_port) since_last_status.push_back(e.value);
          break;
      }
    }
    EXPECT_FALSE(masked);
    // Holds in both modes, so the two fields of an interlaced column share one masked stretch.
    EXPECT_EQ(masks, 3) << "one masked stretch per column";
    EXPECT_EQ(FIELDSYNCED, 255);
    EXPECT_EQ(SECONDFIELD, v == INTERLACED ? 255 : 0);
    // COLUMNSTART ends just past the picture: 3 x 6 = 18 bytes without interlace, 3 x 4 = 12 with
    // it.
    EXPECT_EQ(COLUMNSTART, buffer.data() + 3 * (v == INTERLACED ? 2 * (4 - 2) : 6));
  }
}

TEST(DigitizePort, OnlyTheNineControlValuesAreWritten) {
  const std::set<std::uint8_t> allowed = {0x0B, 0x01, 0x0A, 0x03, 0x02, 0x09, 0x0F, 0x0D, 0x07};
  MachineRig rig;
  std::vector<std::uint8_t> buffer(64, 0);
  // Tracing begins before the initialisation here, so its reset and count writes are checked as
  // well, and one trace gathers both modes.
  rig.trace_on();
  for (VERTMODE v : {NONINTERLACED, INTERLACED}) {
    IMAGEREQ req = small_request(buffer.data(), LORES, v);
    INITIALIZEDIGITIZER(&req);
    ASSERT_EQ(GETPICTURE(), 255);
    SYNCSPERFIELD();
  }
  const std::vector<std::uint8_t> values = rig.trace().writes_to(control_port);
  ASSERT_FALSE(values.empty());
  for (std::uint8_t value : values) EXPECT_TRUE(allowed.count(value)) << int(value);
  // On a PC printer port, control bit 4 enables the interrupt, and none of the nine allowed values
  // sets it.
  EXPECT_FALSE(rig.machine().printer_port().interrupt_ever_enabled());
}

}  // namespace
