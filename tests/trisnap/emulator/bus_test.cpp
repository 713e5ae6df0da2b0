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
