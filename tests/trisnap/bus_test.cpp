// The emulated PC's I/O bus, its trace and its clock.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/bus.h"
#include "platform/clock.h"
#include "platform/ports.h"
#include "platform/trace.h"

namespace {

using platform::Bus;
using platform::BusEvent;
using platform::Clock;

// Remembers what was written and answers reads with port + 1, noting the
// time of each access.
class EchoDevice : public platform::IoDevice {
 public:
  // The clock must be the one the bus advances, and it must outlive the device, which keeps only a
  // reference.
  explicit EchoDevice(const Clock& clock) : clock_(clock) {}
  std::uint8_t read(std::uint16_t port) override {
    // Taken on entry, so the noted time shows whether the bus charged its cycle before or after it
    // called the device.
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

// With pacing off, the time depends only on what the test does and not on the speed of the host,
// so tests can compare exact nanoseconds.
Clock virtual_clock() {
  Clock clock;
  clock.set_realtime(false);
  return clock;
}

TEST(Bus, RoutesAccessesAndChargesEachOneBusCycle) {
  Clock clock = virtual_clock();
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

  // Each access costs 1000 ns, answered or not: the read of 0x42 ends at 1000, the write to 0x3BE
  // at 2000, the two unanswered ones at 3000 and 4000. The pause leads to 4500 and the last read
  // ends at 5500.
  EXPECT_EQ(a.times, (std::vector<std::uint64_t>{1000}));
  EXPECT_EQ(b.times, (std::vector<std::uint64_t>{2000, 5500}))
      << "a device acts when its access completes";
  EXPECT_EQ(b.written, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{0x3BE, 0x0B}}));
  EXPECT_EQ(clock.now_ns(), 5500u);
}

TEST(Bus, RefusesOverlappingRanges) {
  Clock clock = virtual_clock();
  Bus bus(clock);
  EchoDevice a(clock), b(clock);
  ASSERT_TRUE(bus.attach(0x60, 0x62, a));
  // Both ends of a range belong to it, so sharing the single port 0x62 is already an overlap.
  EXPECT_FALSE(bus.attach(0x62, 0x64, b));
  EXPECT_FALSE(bus.attach(0x5F, 0x60, b));
  EXPECT_FALSE(bus.attach(0x70, 0x6F, b)) << "empty range";
  // The refused calls must leave nothing behind, or this free range would be taken.
  EXPECT_TRUE(bus.attach(0x63, 0x64, b));
  // A range is removed by its first port, and all of it goes: 0x61 then reads as an open bus.
  bus.detach(0x60);
  EXPECT_EQ(bus.in(0x61), 0xFF);
  EXPECT_TRUE(bus.attach(0x60, 0x62, b));
}

TEST(Bus, TraceRecordsAccessesAndMaskChangesWithTheirTimes) {
  Clock clock = virtual_clock();
  Bus bus(clock);
  EchoDevice a(clock);
  bus.attach(0x3BC, 0x3BE, a);
  platform::Trace trace;
  bus.set_trace(&trace);
  bus.out(0x3BC, 0x23);
  bus.mask_interrupts();
  EXPECT_TRUE(bus.interrupts_masked());
  bus.in(0x3BD);
  bus.unmask_interrupts();
  EXPECT_FALSE(bus.interrupts_masked());
  // The read after this reaches the device but not the trace, which is why four events are
  // expected and one access to 0x3BD.
  bus.set_trace(nullptr);
  bus.in(0x3BD);

  const std::vector<BusEvent>& e = trace.events();
  ASSERT_EQ(e.size(), 4u);
  EXPECT_EQ(e[0].kind, BusEvent::Kind::out);
  EXPECT_EQ(e[0].port, 0x3BC);
  EXPECT_EQ(e[0].value, 0x23);
  EXPECT_EQ(e[0].time_ns, 1000u);
  EXPECT_EQ(e[1].kind, BusEvent::Kind::mask);
  // Masking takes no bus time, so it carries the time of the write before it.
  EXPECT_EQ(e[1].time_ns, 1000u);
  EXPECT_EQ(e[2].kind, BusEvent::Kind::in);
  EXPECT_EQ(e[2].value, 0xBE);
  EXPECT_EQ(e[2].time_ns, 2000u);
  EXPECT_EQ(e[3].kind, BusEvent::Kind::unmask);
  EXPECT_EQ(trace.accesses_to(0x3BD), 1u);
  EXPECT_EQ(trace.writes_to(0x3BC), (std::vector<std::uint8_t>{0x23}));
}

TEST(Bus, ProgramFacingCallsGoToTheBoundBus) {
  Clock clock = virtual_clock();
  Bus outer(clock), inner(clock);
  EchoDevice a(clock), b(clock);
  outer.attach(0x10, 0x10, a);
  inner.attach(0x10, 0x10, b);
  {
    platform::BusBinding bind_outer(outer);
    platform::outportb(0x10, 1);
    {
      // Bindings nest: the inner bus gets the calls until this scope ends, then the destructor
      // makes the outer one current again.
      platform::BusBinding bind_inner(inner);
      platform::outportb(0x10, 2);
      platform::disable();
      EXPECT_FALSE(platform::interrupts_enabled());
      EXPECT_TRUE(inner.interrupts_masked());
      platform::enable();
    }
    platform::outportb(0x10, 3);
    // Only the inner bus was ever masked; each bus has its own mask state.
    EXPECT_TRUE(platform::interrupts_enabled());
    platform::settle_pause();
    platform::io_recovery_pause();
    // Both buses share one clock, so the three writes add up to 3000 ns whichever bus took them;
    // the two pauses add the other 800.
    EXPECT_EQ(platform::bus_now_ns(), 3000u + 500 + 300);
  }
  EXPECT_EQ(a.written.size(), 2u);
  EXPECT_EQ(b.written.size(), 1u);
}

TEST(Bus, WaitBoundExpiresAfterItsLimitAndReportsOncePerBus) {
  Clock clock = virtual_clock();
  Bus bus(clock);
  platform::BusBinding bind(bus);
  ::testing::internal::CaptureStderr();
  platform::WaitBound bound;
  // The limit counts from the making of the bound. One nanosecond short is still in time, and
  // reaching the limit exactly is expired.
  bus.pause_ns(platform::wait_limit_ns - 1);
  EXPECT_FALSE(bound.expired());
  bus.pause_ns(1);
  EXPECT_TRUE(bound.expired());
  platform::WaitBound again;
  bus.pause_ns(platform::wait_limit_ns);
  EXPECT_TRUE(again.expired());
  // Two bounds expired on this bus, yet the message appears once.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "digitizer not responding\n");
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
  // Pacing only delays the caller; the virtual time stays the exact sum, 300 steps of 100,000 ns.
  EXPECT_EQ(clock.now_ns(), 30'000'000u);
}

}  // namespace
