// The emulated PC's I/O bus, its trace and its clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "emulator/bus.h"
#include "emulator/clock.h"
#include "emulator/machine.h"
#include "emulator/printer_port.h"
#include "emulator/still_scene.h"
#include "emulator/trace.h"
#include "emulator/trace_file.h"
#include "platform/machine_binding.h"
#include "platform/ports.h"

namespace {

using emulator::Bus;
using emulator::BusEvent;
using emulator::Clock;

// Remembers what was written and answers reads with port + 1, noting the
// time of each access.
class EchoDevice : public emulator::IoDevice {
 public:
  explicit EchoDevice(const Clock& clock) : clock_(clock) {}
  std::uint8_t read(std::uint16_t port) override {
    times.push_back(clock_.now_ns());
    return static_cast<std::uint8_t>(port + 1);
  }
  void write(std::uint16_t port, std::uint8_t value) override {
    times.push_back(clock_.now_ns());
    written.push_back({port, value});
  }
  std::vector<std::uint64_t> times;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> written;

 private:
  const Clock& clock_;
};

TEST(Bus, RoutesAccessesAndChargesEachOneBusCycle) {
  Clock clock;
  Bus bus(clock);
  EchoDevice a(clock), b(clock);
  ASSERT_TRUE(bus.attach(0x40, 0x43, a));
  ASSERT_TRUE(bus.attach(0x3BC, 0x3BE, b));

  EXPECT_EQ(bus.in(0x42), 0x43);
  bus.out(0x3BE, 0x0B);
  EXPECT_EQ(bus.in(0x300), 0xFF) << "nobody answers: an open bus";
  bus.out(0x301, 0x55);  // lost
  bus.pause_ns(500);
  EXPECT_EQ(bus.in(0x3BC), 0xBD);

  EXPECT_EQ(a.times, (std::vector<std::uint64_t>{1000}));
  EXPECT_EQ(b.times, (std::vector<std::uint64_t>{2000, 5500}))
      << "a device acts when its access completes";
  EXPECT_EQ(b.written, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x3BE, 0x0B}}));
  EXPECT_EQ(clock.now_ns(), 5500u);
}

TEST(Bus, RefusesOverlappingRanges) {
  Clock clock;
  Bus bus(clock);
  EchoDevice a(clock), b(clock);
  ASSERT_TRUE(bus.attach(0x60, 0x62, a));
  EXPECT_FALSE(bus.attach(0x62, 0x64, b));
  EXPECT_FALSE(bus.attach(0x5F, 0x60, b));
  EXPECT_FALSE(bus.attach(0x70, 0x6F, b)) << "empty range";
  EXPECT_TRUE(bus.attach(0x63, 0x64, b));
  bus.detach(0x60);
  EXPECT_EQ(bus.in(0x61), 0xFF);
  EXPECT_TRUE(bus.attach(0x60, 0x62, b));
}

TEST(Bus, PrinterPortStatusAnswersOnlyWhileAttachedAtItsBase) {
  Clock clock;
  Bus bus(clock);
  emulator::PrinterPort lpt1(0x3BC), lpt2(0x378);
  ASSERT_TRUE(bus.attach(lpt1));
  EXPECT_EQ(bus.in(0x3BD), emulator::PrinterPort::floating_status);
  bus.detach(0x3BC);
  EXPECT_EQ(bus.in(0x3BD), 0xFF) << "a detached port's status is an open bus";
  ASSERT_TRUE(bus.attach(lpt2));
  EXPECT_EQ(bus.in(0x3BD), 0xFF);
  EXPECT_EQ(bus.in(0x379), emulator::PrinterPort::floating_status);
  EXPECT_EQ(clock.now_ns(), 4 * Bus::access_ns);
}

TEST(Bus, TraceRecordsAccessesAndMaskChangesWithTheirTimes) {
  Clock clock;
  Bus bus(clock);
  EchoDevice a(clock);
  bus.attach(0x3BC, 0x3BE, a);
  emulator::Trace trace;
  bus.set_trace(&trace);
  bus.out(0x3BC, 0x23);
  bus.mask_interrupts();
  EXPECT_TRUE(bus.interrupts_masked());
  bus.in(0x3BD);
  bus.unmask_interrupts();
  EXPECT_FALSE(bus.interrupts_masked());
  bus.set_trace(nullptr);
  bus.in(0x3BD);

  const std::vector<BusEvent>& e = trace.events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].kind, BusEvent::Kind::out);
  EXPECT_EQ(e[0].port, 0x3BC);
  EXPECT_EQ(e[0].value, 0x23);
  EXPECT_EQ(e[0].time_ns, 1000u);
  EXPECT_EQ(e[1].kind, BusEvent::Kind::mask);
  EXPECT_EQ(e[1].time_ns, 1000u);
  EXPECT_EQ(e[2].kind, BusEvent::Kind::in);
  EXPECT_EQ(e[2].value, 0xBE);
  EXPECT_EQ(e[2].time_ns, 2000u);
  EXPECT_EQ(e[3].kind, BusEvent::Kind::unmask);
  EXPECT_EQ(trace.accesses_to(0x3BD), 1u);
  EXPECT_EQ(trace.writes_to(0x3BC), (std::vector<std::uint8_t>{0x23}));
}

TEST(Bus, ProgramFacingCallsGoToTheBoundPortsAndClock) {
  emulator::Machine& machine = platform::bound().machine();
  Clock clock;
  Bus outer(clock), inner(clock);
  EchoDevice a(clock), b(clock);
  outer.attach(0x10, 0x10, a);
  inner.attach(0x10, 0x10, b);
  const std::uint64_t machine_time = machine.clock().now_ns();
  {
    platform::MachineBinding bind_outer(machine, outer, clock);
    platform::outportb(0x10, 1);
    {
      platform::MachineBinding bind_inner(machine, inner, clock);
      platform::outportb(0x10, 2);
      platform::disable();
      EXPECT_FALSE(platform::interrupts_enabled());
      EXPECT_TRUE(inner.interrupts_masked());
      platform::enable();
    }
    platform::outportb(0x10, 3);
    EXPECT_TRUE(platform::interrupts_enabled());
    platform::settle_pause();
    platform::io_recovery_pause();
    EXPECT_EQ(platform::now_ns(), 3000u + 500 + 300);
  }
  EXPECT_EQ(a.written.size(), 2u);
  EXPECT_EQ(b.written.size(), 1u);
  EXPECT_EQ(machine.clock().now_ns(), machine_time) << "the machine's own bus saw nothing";
  platform::outportb(0x3BC, 0x55);
  EXPECT_EQ(machine.clock().now_ns(), machine_time + Bus::access_ns)
      << "without another backend the calls reach the machine's bus";
}

TEST(Bus, WaitBoundExpiresAfterItsLimitOfLookingOnTheBoundClock) {
  Clock clock;
  Bus bus(clock);
  platform::MachineBinding bind(platform::bound().machine(), bus, clock);
  ::testing::internal::CaptureStderr();
  // A wait that keeps looking (here every 1 ms) gives up when its limit has passed.
  platform::WaitBound bound;
  for (std::uint64_t t = 0; t + platform::stopped_ns < platform::wait_limit_ns; t += platform::stopped_ns) {
    bus.pause_ns(platform::stopped_ns);
    EXPECT_FALSE(bound.expired());
  }
  bus.pause_ns(platform::stopped_ns - 1);
  EXPECT_FALSE(bound.expired());
  bus.pause_ns(1);
  EXPECT_TRUE(bound.expired());
  // Time the program was stopped (a longer gap between two looks) does not
  // count: the wait looks on for the rest of its limit.
  platform::WaitBound again;
  bus.pause_ns(platform::wait_limit_ns / 2);
  EXPECT_FALSE(again.expired());
  bus.pause_ns(platform::wait_limit_ns * 2);
  EXPECT_FALSE(again.expired());
  for (std::uint64_t t = 0; t < platform::wait_limit_ns; t += platform::stopped_ns) {
    EXPECT_FALSE(again.expired()) << t;
    bus.pause_ns(platform::stopped_ns);
  }
  EXPECT_TRUE(again.expired());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "giving up is the caller's to report";
}

// Status bit 3 high for high_ns, then low for low_ns, over and over from
// time 0, with bits 0-2 and 4-5 set throughout (the register drops bits
// 0-2); the status is kept until the next edge, or asked at every read.
class SquareWave : public emulator::ParallelDevice {
 public:
  SquareWave(const Clock& clock, std::uint64_t high_ns, std::uint64_t low_ns, bool keeps)
      : ParallelDevice(clock), high_ns_(high_ns), low_ns_(low_ns), keeps_(keeps) {}
  void data_written(std::uint8_t) override {}
  void control_written(std::uint8_t) override {}

 protected:
  Status status_at(std::uint64_t now) override {
    const std::uint64_t at = now % (high_ns_ + low_ns_);
    const bool high = at < high_ns_;
    const std::uint64_t edge = now - at + (high ? high_ns_ : high_ns_ + low_ns_);
    return {static_cast<std::uint8_t>(high ? 0x3F : 0x37), keeps_ ? edge : 0};
  }

 private:
  std::uint64_t high_ns_, low_ns_;
  bool keeps_;
};

// Notes the virtual time of every event of the clock's watcher.
class TimesWatcher : public emulator::ClockWatcher {
 public:
  explicit TimesWatcher(const Clock& clock) : clock_(clock) {}
  void time_passed() override { times.push_back(clock_.now_ns()); }
  std::vector<std::uint64_t> times;

 private:
  const Clock& clock_;
};

struct PollCase {
  const char* name;
  std::uint16_t port;            // read again and again
  std::uint8_t mask, want;
  std::uint64_t high_ns, low_ns; // the square wave on status bit 3
  std::uint64_t start_ns;        // the clock when the poll begins
  std::uint64_t until_ns;
  std::uint64_t watch_ns;        // the watcher's interval; 0: no watcher
  bool keeps = true;             // the device keeps its status until an edge
  bool plugged = true;           // a device is plugged into the printer port
  bool other_clock = false;      // the device runs on a clock of its own
};

// A bus with the printer port and the square wave, traced and watched.
struct PollRig {
  explicit PollRig(const PollCase& c, bool traced)
      : wave(c.other_clock ? own_clock : clock, c.high_ns, c.low_ns, c.keeps), watcher(clock) {
    bus.attach(printer);
    if (c.plugged) printer.plug(&wave);
    if (c.watch_ns != 0) clock.set_watcher(&watcher, c.watch_ns);
    clock.advance_ns(c.start_ns);
    own_clock.advance_ns(c.start_ns + 777);
    if (traced) bus.set_trace(&trace);
  }
  Clock clock, own_clock;
  Bus bus{clock};
  emulator::PrinterPort printer{0x3BC};
  SquareWave wave;
  TimesWatcher watcher;
  emulator::Trace trace;
};

bool same_events(const std::vector<BusEvent>& a, const std::vector<BusEvent>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].kind != b[i].kind || a[i].port != b[i].port || a[i].value != b[i].value ||
        a[i].time_ns != b[i].time_ns)
      return false;
  return true;
}

TEST(Bus, PollReadsAsRepeatedReadsWould) {
  const PollCase cases[] = {
      {"the bits are there at once", 0x3BD, 0x08, 0x08, 50'000, 5'000, 0, 900'000, 0},
      {"a long kept level, then the edge", 0x3BD, 0x08, 0x00, 50'000, 5'000, 0, 900'000, 0},
      {"the edge between two reads", 0x3BD, 0x08, 0x00, 50'500, 5'000, 1'250, 900'000, 0},
      {"the low level after several edges", 0x3BD, 0x08, 0x00, 30'000, 700, 31'000, 900'000, 0},
      {"watcher events inside the wait", 0x3BD, 0x08, 0x00, 50'000, 5'000, 0, 900'000, 7'300},
      {"a watcher event at every read", 0x3BD, 0x08, 0x00, 9'000, 5'000, 0, 900'000, 1},
      {"the bound passes inside a kept level", 0x3BD, 0x08, 0x00, 50'000, 5'000, 0, 20'500, 0},
      {"the bound at a read's end", 0x3BD, 0x08, 0x00, 50'000, 5'000, 0, 20'000, 0},
      {"the bound already passed", 0x3BD, 0x08, 0x00, 50'000, 5'000, 3'000, 2'000, 0},
      {"other status bits wanted", 0x3BD, 0x38, 0x30, 20'000, 3'000, 0, 900'000, 0},
      {"a device that keeps nothing", 0x3BD, 0x08, 0x00, 20'000, 3'000, 0, 900'000, 0, false},
      {"a device on another clock", 0x3BD, 0x08, 0x00, 20'000, 3'000, 0, 300'000, 0, true, true,
       true},
      {"nothing plugged in", 0x3BD, 0x80, 0x80, 20'000, 3'000, 0, 50'000, 0, true, false},
      {"nothing plugged in, never", 0x3BD, 0x80, 0x00, 20'000, 3'000, 0, 50'000, 3'000, true,
       false},
      {"another port", 0x3BE, 0x01, 0x01, 20'000, 3'000, 0, 40'000, 0},
  };
  for (const PollCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reads one at a time, as the poll promises to make them.
    PollRig one(c, true);
    Bus::Poll want{0, false, false, 0, 0};
    for (;;) {
      const std::uint64_t begun = one.clock.now_ns();
      want.value = one.bus.in(c.port);
      if ((want.value & c.mask) == c.want) {
        want.found = true;
        break;
      }
      want.missed = true;
      want.miss_begun_ns = begun;
      want.miss_done_ns = one.clock.now_ns();
      if (want.miss_done_ns >= c.until_ns) break;
    }
    const std::uint64_t end_ns = one.clock.now_ns();
    const std::vector<std::uint64_t> events = one.watcher.times;
    // The device is where the reads one at a time left it.
    const std::uint8_t next = one.bus.in(0x3BD);
    for (const bool traced : {true, false}) {
      PollRig batch(c, traced);
      const Bus::Poll got = batch.bus.poll(c.port, c.mask, c.want, c.until_ns);
      EXPECT_EQ(got.value, want.value);
      EXPECT_EQ(got.found, want.found);
      EXPECT_EQ(got.missed, want.missed);
      EXPECT_EQ(got.miss_begun_ns, want.miss_begun_ns);
      EXPECT_EQ(got.miss_done_ns, want.miss_done_ns);
      EXPECT_EQ(batch.clock.now_ns(), end_ns);
      EXPECT_EQ(batch.watcher.times, events);
      if (traced) {
        batch.bus.set_trace(nullptr);
        std::vector<BusEvent> reads = one.trace.events();
        reads.pop_back();
        EXPECT_TRUE(same_events(batch.trace.events(), reads));
      }
      EXPECT_EQ(batch.bus.in(0x3BD), next);
    }
  }
}

struct AwaitCase {
  const char* name;
  std::uint8_t want;              // status bit 3, awaited twice with one bound
  std::uint64_t high_ns, low_ns;  // the square wave on status bit 3
  std::uint64_t gap_ns;           // time between the bound's start and the first wait
  std::uint64_t between_ns;       // time between the two waits
};

// The two waits of a case and their bound's next look, on the clock of
// whatever the binding in force reaches.
struct AwaitSeen {
  platform::BitsWait first, second;
  std::uint64_t deadline_ns = 0;
  bool expired_later = false;
};

AwaitSeen await_twice(const AwaitCase& c, Bus& bus) {
  AwaitSeen seen;
  platform::WaitBound bound;
  bus.pause_ns(c.gap_ns);
  seen.first = platform::await_bits(0x3BD, 0x08, c.want, bound);
  bus.pause_ns(c.between_ns);
  seen.second = platform::await_bits(0x3BD, 0x08, c.want, bound);
  seen.deadline_ns = bound.deadline_ns();
  bus.pause_ns(platform::stopped_ns);
  seen.expired_later = bound.expired();
  return seen;
}

void expect_same(const platform::BitsWait& a, const platform::BitsWait& b) {
  EXPECT_EQ(a.came, b.came);
  EXPECT_EQ(a.value, b.value);
  EXPECT_EQ(a.missed, b.missed);
  EXPECT_EQ(a.miss_begun_ns, b.miss_begun_ns);
  EXPECT_EQ(a.done_ns, b.done_ns);
}

TEST(Bus, AwaitBitsOnTheMachineSeesWhatTheReadsOneAtATimeSee) {
  const AwaitCase cases[] = {
      {"there at once", 0x08, 50'000, 5'000, 0, 0},
      {"after a long kept level", 0x00, 50'000, 5'000, 0, 0},
      {"after several edges, then the next low", 0x00, 30'000, 700, 61'300, 20'000},
      {"a stop before the first look is left out", 0x00, 30'000'000, 700, 5'000'000, 0},
      {"a stop between the waits is left out", 0x00, 60'000'000, 700, 0, 3'000'000},
      {"never in time: the bound passes", 0x00, 400'000'000, 700, 0, 0},
  };
  for (const AwaitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Through the machine's own bus, which the binding reaches directly.
    emulator::Machine machine(emulator::MachineConfig{},
                              std::make_unique<emulator::StillScene>(std::vector<std::uint8_t>{}));
    SquareWave on_machine(machine.clock(), c.high_ns, c.low_ns, true);
    machine.printer_port().plug(&on_machine);
    emulator::Trace machine_trace;
    machine.bus().set_trace(&machine_trace);
    const std::uint64_t start_ns = machine.clock().now_ns();
    AwaitSeen direct;
    {
      platform::MachineBinding bind(machine);
      direct = await_twice(c, machine.bus());
    }
    // Through a bus of its own, given to the binding as a port backend:
    // one read and one look at the time at a time.
    Clock clock;
    clock.advance_ns(start_ns);
    Bus bus(clock);
    emulator::PrinterPort printer(0x3BC);
    SquareWave wave(clock, c.high_ns, c.low_ns, true);
    bus.attach(printer);
    printer.plug(&wave);
    emulator::Trace trace;
    bus.set_trace(&trace);
    AwaitSeen one_at_a_time;
    {
      platform::MachineBinding bind(machine, bus, clock);
      one_at_a_time = await_twice(c, bus);
    }
    expect_same(direct.first, one_at_a_time.first);
    expect_same(direct.second, one_at_a_time.second);
    EXPECT_EQ(direct.deadline_ns, one_at_a_time.deadline_ns);
    EXPECT_EQ(direct.expired_later, one_at_a_time.expired_later);
    EXPECT_TRUE(same_events(machine_trace.events(), trace.events()));
  }
}

TEST(Bus, TraceFileHoldsOneLinePerEvent) {
  const std::string path = ::testing::TempDir() + "bus_trace.txt";
  std::string error;
  {
    std::unique_ptr<emulator::TraceFile> file = emulator::TraceFile::create(path, error);
    ASSERT_NE(file, nullptr) << error;
    Clock clock;
    Bus bus(clock);
    EchoDevice a(clock);
    bus.attach(0x3C8, 0x3C9, a);
    bus.set_trace(file.get());
    bus.out(0x3C8, 0xAB);
    bus.mask_interrupts();
    bus.in(0x3C9);
    bus.unmask_interrupts();
    bus.in(0x300);
    EXPECT_TRUE(file->good());
  }
  std::FILE* f = std::fopen(path.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char text[256] = {};
  const std::size_t got = std::fread(text, 1, sizeof text - 1, f);
  std::fclose(f);
  EXPECT_EQ(std::string(text, got),
            "out 3c8 ab 1000\nmask 0 0 1000\nin 3c9 ca 2000\nunmask 0 0 2000\nin 300 ff 3000\n");
  EXPECT_EQ(emulator::TraceFile::create(::testing::TempDir() + "no/such/dir/trace.txt", error),
            nullptr);
  EXPECT_EQ(error, "cannot be created");
}

TEST(Clock, RealTimeModeHoldsVirtualTimeBackToTheWallClock) {
  Clock clock;
  clock.set_realtime(true);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 300; ++i) clock.advance_ns(100'000);  // 30 ms
  const auto wall = std::chrono::steady_clock::now() - start;
  // Pacing is checked every 100 us of virtual time, so the wall clock can
  // trail by at most that much.
  EXPECT_GE(wall, std::chrono::microseconds(29'900));
  EXPECT_EQ(clock.now_ns(), 30'000'000u);
}

}  // namespace
