// PIT channel 2 as a hardware-triggered one-shot, with its gate and output.
#include <gtest/gtest.h>

#include <cstdint>

#include "emulator/clock.h"
#include "emulator/pit.h"

namespace {

using emulator::Clock;
using emulator::Pit2;

// Exercises timer channel 2 purely through port reads and writes, with time moved by hand on the
// fixture's clock. A shot needs three steps in order: a control word, both bytes of the count,
// then a rising gate. The output bit goes low at the trigger and high again when the count has run
// out.
class PitChannel2 : public ::testing::Test {
 protected:
  PitChannel2() : pit_(clock_) { clock_.set_realtime(false); }

  // The low byte goes first: 1000 is 0x03E8, sent as 0xE8 and then 0x03.
  void program(std::uint8_t control, std::uint16_t count) {
    pit_.write(Pit2::control_port, control);
    pit_.write(Pit2::counter_port, static_cast<std::uint8_t>(count & 0xFF));
    pit_.write(Pit2::counter_port, static_cast<std::uint8_t>(count >> 8));
  }
  // Clearing bit 0 before setting it makes a rising edge even if the gate was already high. The
  // other bits are written back as read.
  void gate_pulse() {
    const std::uint8_t v = pit_.read(Pit2::gate_port);
    pit_.write(Pit2::gate_port, v & ~1);
    pit_.write(Pit2::gate_port, v | 1);
  }
  bool out() { return (pit_.read(Pit2::output_port) & 0x20) != 0; }

  Clock clock_;
  Pit2 pit_;
};

TEST_F(PitChannel2, UnprogrammedChannelIgnoresTheGateAndReadsHigh) {
  gate_pulse();
  EXPECT_TRUE(out());
  EXPECT_EQ(pit_.read(Pit2::output_port) & ~0x20, 0);
}

TEST_F(PitChannel2, OneShotLastsItsCountOfInputClockTicks) {
  struct Case {
    std::uint16_t count;
    std::uint64_t ns;  // count * 1e9 / 1,193,182, rounded
  };
  // A count of 0 means 65536 ticks, the longest shot, about 54.9 ms.
  const Case cases[] = {{18, 15'086}, {1, 838}, {1000, 838'095}, {0, 54'925'401}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    program(0xB2, c.count);
    EXPECT_TRUE(out()) << "high once programmed";
    gate_pulse();
    EXPECT_FALSE(out()) << "low at once on the rising gate";
    clock_.advance_ns(c.ns - 1);
    EXPECT_FALSE(out());
    clock_.advance_ns(1);
    EXPECT_TRUE(out());
    clock_.advance_ns(1'000'000'000);
    EXPECT_TRUE(out()) << "stays high";
  }
}

TEST_F(PitChannel2, OnlyARisingGateTriggersAndItRetriggers) {
  program(0xB2, 18);
  pit_.write(Pit2::gate_port, 0x01);  // rising from the initial 0
  EXPECT_FALSE(out());
  clock_.advance_ns(10'000);
  pit_.write(Pit2::gate_port, 0x03);  // gate stays high: no new shot
  // 10'000 + 5'086 = 15'086 ns, the full length of the first shot, so the write of 0x03 did not
  // restart it.
  clock_.advance_ns(5'086);
  EXPECT_TRUE(out());
  gate_pulse();                        // a new shot from here
  clock_.advance_ns(10'000);
  gate_pulse();                        // retriggered before its end
  clock_.advance_ns(15'085);
  EXPECT_FALSE(out());
  clock_.advance_ns(1);
  EXPECT_TRUE(out());
  EXPECT_EQ(pit_.read(Pit2::gate_port), 0x03) << "port 0x61 reads back as written";
}

TEST_F(PitChannel2, OtherModesAndChannelsLeaveTheOneShotAlone) {
  program(0xB2, 18);
  pit_.write(Pit2::control_port, 0x36);  // channel 0, mode 3: not channel 2's business
  gate_pulse();
  EXPECT_FALSE(out());
  clock_.advance_ns(20'000);
  program(0xB6, 18);                    // channel 2 in mode 3: not modelled, reads high
  gate_pulse();
  EXPECT_TRUE(out());
  pit_.write(Pit2::control_port, 0xB2);
  pit_.write(Pit2::counter_port, 18);   // only half of the count
  gate_pulse();
  EXPECT_TRUE(out()) << "no shot before the count is complete";
}

TEST_F(PitChannel2, LatchedCountReadsLowThenHigh) {
  program(0xB2, 1000);
  gate_pulse();
  clock_.advance_ns(Pit2::ticks_ns(250));
  pit_.write(Pit2::control_port, 0x80);  // latch channel 2
  clock_.advance_ns(Pit2::ticks_ns(100));
  // The latch holds 1000 - 250 = 750 although 100 more ticks have passed. Two statements fix the
  // order of the reads, low byte 0xEE and then high byte 0x02.
  const int low = pit_.read(Pit2::counter_port);
  const int high = pit_.read(Pit2::counter_port);
  EXPECT_EQ(high << 8 | low, 750);
}

}  // namespace
