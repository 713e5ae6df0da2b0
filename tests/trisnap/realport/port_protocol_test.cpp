// The real-port backend on the ppdev stand-in's virtual clock: how the
// program's register accesses become ppdev calls, the timer on the host's
// clock, the port's failures, and captures that the stand-in's pauses make
// take samples again. Deterministic: the stand-in answers the process's
// monotonic clock.
#include <gtest/gtest.h>

#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "digitize.h"
#include "platform/ports.h"
#include "realport/host_clock.h"
#include "realport/port_rig.h"
#include "support/capture_check.h"
#include "support/digitizer_rig.h"

namespace {

using testing_support::PortRig;
using testing_support::Standin;
using testing_support::Window;

constexpr std::uint16_t base = 0x3BC;

class PortProtocol : public ::testing::Test {
 protected:
  void SetUp() override {
    standin_ = Standin::find();
    ASSERT_TRUE(standin_.present()) << "the ppdev stand-in is not preloaded";
    ASSERT_FALSE(testing_support::standin_path().empty()) << "TRISNAP_STANDIN_PATH is not set";
  }
  Standin standin_{};
};

// The real time, which the stand-in's virtual clock does not answer.
std::uint64_t boot_ns() {
  timespec t{};
  clock_gettime(CLOCK_BOOTTIME, &t);
  return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(t.tv_nsec);
}

// (request, value) of the register calls recorded.
std::vector<std::pair<unsigned long, std::uint8_t>> register_calls(const Standin& s) {
  std::vector<std::pair<unsigned long, std::uint8_t>> out;
  for (const TrisnapStandinCall& c : s.recorded())
    if (c.request == PPWDATA || c.request == PPWCONTROL || c.request == PPRSTATUS)
      out.emplace_back(c.request, c.value);
  return out;
}

TEST_F(PortProtocol, RegistersMapOntoPpdevCallsWithTheirValuesUnchanged) {
  PortRig rig;
  ASSERT_TRUE(rig.opened());
  struct Case {
    const char* what;
    bool write;
    std::uint16_t port;
    std::uint8_t value;                       // written
    std::vector<std::pair<unsigned long, std::uint8_t>> calls;
    int read;                                 // what the read gives; -1: the status the device gave
  };
  const Case cases[] = {
      {"data write", true, base, 0xA5, {{PPWDATA, 0xA5}}, 0},
      {"control write", true, base + 2, 0x0B, {{PPWCONTROL, 0x0B}}, 0},
      {"interrupt enable and direction stay with the driver", true, base + 2, 0x3F,
       {{PPWCONTROL, 0x0F}}, 0},
      {"status read", false, base + 1, 0, {{PPRSTATUS, 0}}, -1},
      {"data read answers the last write", false, base, 0, {}, 0xA5},
      {"control read answers the last write", false, base + 2, 0, {}, 0xEF},
      {"other ports are not the printer port", true, 0x378, 0x55, {}, 0},
      {"other ports read open", false, 0x379, 0, {}, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    standin_.record(1);
    int got = 0;
    if (c.write) platform::outportb(c.port, c.value);
    else got = platform::inportb(c.port);
    std::vector<std::pair<unsigned long, std::uint8_t>> calls = register_calls(standin_);
    standin_.record(0);
    if (c.read == -1) {
      // The status passes unchanged: what the device model gave is what the
      // program reads (the device's bits 0-2 read 0).
      ASSERT_EQ(calls.size(), 1u);
      EXPECT_EQ(calls[0].first, static_cast<unsigned long>(PPRSTATUS));
      EXPECT_EQ(got, calls[0].second);
      continue;
    }
    EXPECT_EQ(calls, c.calls);
    if (!c.write) {
      EXPECT_EQ(got, c.read);
    }
  }
}

TEST_F(PortProtocol, ACaptureWritesWhatTheEmulatedPortIsWrittenAndGetsItsPicture) {
  const Window w{"small interlaced", HIRES, INTERLACED, 20, 300, 60, 304};
  // On the emulated PC, traced.
  std::vector<std::pair<unsigned long, std::uint8_t>> expected;
  std::vector<std::uint8_t> emulated(testing_support::picture_bytes(w), 0xEE);
  {
    testing_support::MachineRig rig(testing_support::test_card());
    IMAGEREQ req = testing_support::request_for(w, emulated.data());
    rig.trace_on();
    INITIALIZEDIGITIZER(&req);
    ASSERT_EQ(GETPICTURE(), 255);
    for (const emulator::BusEvent& e : rig.trace().events()) {
      if (e.kind != emulator::BusEvent::Kind::out) continue;
      if (e.port == base) expected.emplace_back(PPWDATA, e.value);
      if (e.port == base + 2) expected.emplace_back(PPWCONTROL, e.value);
    }
  }
  // Through the real backend.
  PortRig rig(testing_support::test_card_file());
  ASSERT_TRUE(rig.opened());
  std::vector<std::uint8_t> buffer(testing_support::picture_bytes(w), 0xEE);
  IMAGEREQ req = testing_support::request_for(w, buffer.data());
  standin_.record(1);
  INITIALIZEDIGITIZER(&req);
  ASSERT_EQ(GETPICTURE(), 255);
  std::vector<std::pair<unsigned long, std::uint8_t>> writes;
  for (const TrisnapStandinCall& c : standin_.recorded())
    if (c.request == PPWDATA || c.request == PPWCONTROL) writes.emplace_back(c.request, c.value);
  standin_.record(0);

  EXPECT_EQ(writes, expected);
  EXPECT_EQ(buffer, emulated);
  EXPECT_EQ(testing_support::mismatches(testing_support::test_card(), w, buffer), "");
}

TEST_F(PortProtocol, TheOneShotLastsItsTicksOnTheHostClock) {
  PortRig rig;
  ASSERT_TRUE(rig.opened());
  // Before the timer is programmed the delay returns at once.
  std::uint64_t start = host::monotonic_ns();
  EXPECT_EQ(SHORTDELAY(), 255);
  EXPECT_LT(host::monotonic_ns() - start, 5'000u);
  INITTIMER();
  for (int i = 0; i < 3; ++i) {
    start = host::monotonic_ns();
    EXPECT_EQ(SHORTDELAY(), 255);
    const std::uint64_t spent = host::monotonic_ns() - start;
    EXPECT_GE(spent, 15'086u);
    EXPECT_LT(spent, 20'000u);
  }
}

TEST_F(PortProtocol, PausesOfTheComputerAreTakenAgainAndThePictureStaysExact) {
  struct Case {
    const char* what;
    Window window;
    const char* stalls;   // COUNT,MIN_US,MAX_US,EVERY,SEED
  };
  const Case cases[] = {
      // A call is an ioctl or a clock reading; a busy program makes about 30
      // calls a microsecond.
      {"short pauses, low resolution", {"low", LORES, NONINTERLACED, 0, 100, 200, 116},
       "1000,100,100,30000,1"},
      {"tick-long pauses, high resolution", {"mid", HIRES, NONINTERLACED, 0, 600, 200, 616},
       "1000,100,400,120000,2"},
      {"long pauses, interlaced", {"high", HIRES, INTERLACED, 0, 630, 480, 640},
       "1000,1000,2000,300000,3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PortRig rig(testing_support::test_card_file(), c.stalls);
    ASSERT_TRUE(rig.opened());
    std::vector<std::uint8_t> buffer(testing_support::picture_bytes(c.window), 0xEE);
    IMAGEREQ req = testing_support::request_for(c.window, buffer.data());
    INITIALIZEDIGITIZER(&req);
    const std::uint64_t begun = platform::now_ns();
    ::testing::internal::CaptureStderr();
    const std::uint16_t result = GETPICTURE();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // The fields the capture reached into, from the genlock's odd field on,
    // against the fewest: one to synchronise and one a column (two when
    // interlaced). The note's fields are the difference.
    const std::uint64_t fields =
        (platform::now_ns() - begun + realport::field_ns - 1) / realport::field_ns;
    const auto columns = static_cast<std::uint64_t>(testing_support::columns_of(c.window));
    const std::uint64_t fewest = (c.window.vmode == INTERLACED ? 2 * columns : columns) + 1;
    EXPECT_EQ(result, 255) << said;
    EXPECT_GT(standin_.stalls(nullptr), 0u);
    EXPECT_GT(RETAKENFIELDS, 0u);
    EXPECT_EQ(RETAKENFIELDS, fields - fewest);
    EXPECT_EQ(said, "trisnap: " + std::to_string(RETAKENSAMPLES) + " samples taken again in " +
                        std::to_string(RETAKENFIELDS) + " more fields\n");
    EXPECT_EQ(testing_support::mismatches(testing_support::test_card(), c.window, buffer), "");
    EXPECT_TRUE(platform::interrupts_enabled());
  }
}

TEST_F(PortProtocol, SamplesNeverInTimeEndTheCaptureIncomplete) {
  // Every sample request is answered 70 us late: no line is read in time.
  testing_support::set_standin_variable("TRISNAP_STANDIN_REQUEST_PAUSE", "70");
  PortRig rig(testing_support::test_card_file());
  testing_support::set_standin_variable("TRISNAP_STANDIN_REQUEST_PAUSE", nullptr);
  ASSERT_TRUE(rig.opened());
  const Window w{"low", LORES, NONINTERLACED, 0, 0, 200, 8};
  std::vector<std::uint8_t> buffer(testing_support::picture_bytes(w), 0xEE);
  IMAGEREQ req = testing_support::request_for(w, buffer.data());
  INITIALIZEDIGITIZER(&req);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(GETPICTURE(), INCOMPLETE);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(MISSINGSAMPLES, 200u) << "the first column had none in time";
  // The first column is tried in the fields of the three even columns after
  // it, then in fields of its own, the odd fields between them read for the
  // odd columns, until it has been tried MAXRETAKES times.
  EXPECT_EQ(RETAKENFIELDS, 2 * (MAXRETAKES - 3) - 1);
  const std::string fields = std::to_string(MAXRETAKES);
  EXPECT_EQ(said, "trisnap: 0 samples taken again in " + std::to_string(RETAKENFIELDS) +
                      " more fields\n"
                      "trisnap: capture incomplete: 200 samples of a column not taken in time within " +
                      fields + " more fields\n");
  EXPECT_TRUE(platform::interrupts_enabled());
  EXPECT_FALSE(rig.backend().realtime().raised());
}

TEST_F(PortProtocol, AGenlockWhoseMomentAPauseBlurredStillTellsTheKindsOfField) {
  // Every pixel-count commit, the genlocks among them, is followed by a
  // pause of 2 ms, so the field clock the genlock starts is that far off.
  const Window windows[] = {{"low", LORES, NONINTERLACED, 0, 100, 200, 104},
                            {"high", HIRES, INTERLACED, 0, 300, 480, 303}};
  for (const Window& w : windows) {
    SCOPED_TRACE(w.name);
    testing_support::set_standin_variable("TRISNAP_STANDIN_COMMIT_PAUSE", "2000");
    PortRig rig(testing_support::test_card_file());
    testing_support::set_standin_variable("TRISNAP_STANDIN_COMMIT_PAUSE", nullptr);
    ASSERT_TRUE(rig.opened());
    std::vector<std::uint8_t> buffer(testing_support::picture_bytes(w), 0xEE);
    IMAGEREQ req = testing_support::request_for(w, buffer.data());
    INITIALIZEDIGITIZER(&req);
    ::testing::internal::CaptureStderr();
    const std::uint16_t result = GETPICTURE();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, 255) << said;
    EXPECT_EQ(testing_support::mismatches(testing_support::test_card(), w, buffer), "");
  }
}

TEST_F(PortProtocol, APortThatCannotBeHadSaysWhyAndIsLeftClosed) {
  struct Case {
    const char* what;
    std::string path;
    const char* fail;   // TRISNAP_STANDIN_FAIL
    host::PpdevPort::Failure failure;
    const char* says;
  };
  const std::string path = testing_support::standin_path();
  const Case cases[] = {
      {"no such device", "/dev/parport-none-here", nullptr, host::PpdevPort::Failure::missing,
       "/dev/parport-none-here: no parallel port there (No such file or directory); is the ppdev "
       "module loaded (modprobe ppdev)?"},
      {"not a port", "/dev/null", nullptr, host::PpdevPort::Failure::missing,
       "/dev/null: no parallel port there (Inappropriate ioctl for device); is the ppdev module "
       "loaded (modprobe ppdev)?"},
      {"no permission", path, "permission", host::PpdevPort::Failure::permission,
       ": permission denied; the port needs a member of the lp group (or root)"},
      {"held by another program", path, "claimed", host::PpdevPort::Failure::claimed,
       ": the port is in use by another program or driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::set_standin_variable("TRISNAP_STANDIN_FAIL", c.fail);
    host::PpdevPort::Error error{};
    const std::uint64_t start = boot_ns();
    std::optional<host::PpdevPort> port = host::PpdevPort::open(c.path, error);
    const std::uint64_t spent = boot_ns() - start;
    testing_support::set_standin_variable("TRISNAP_STANDIN_FAIL", nullptr);
    EXPECT_FALSE(port.has_value());
    EXPECT_EQ(error.failure, c.failure);
    const std::string said = host::describe(error, c.path);
    EXPECT_NE(said.find(c.says), std::string::npos) << said;
    EXPECT_EQ(said.rfind(c.path, 0), 0u) << said;
    EXPECT_EQ(standin_.open(), 0) << "the device is closed again";
    if (c.failure == host::PpdevPort::Failure::claimed) {
      EXPECT_GE(spent, host::PpdevPort::claim_wait_ms * 1'000'000ull) << "the claim waited";
    }
  }
}

TEST_F(PortProtocol, ThePortIsClaimedWhileOpenAndReleasedAndClosedAfter) {
  standin_.record(1);
  {
    PortRig rig;
    ASSERT_TRUE(rig.opened());
    EXPECT_EQ(standin_.open(), 1);
    platform::outportb(base + 2, 0x0B);
  }
  EXPECT_EQ(standin_.open(), 0);
  std::vector<unsigned long> requests;
  for (const TrisnapStandinCall& c : standin_.recorded()) requests.push_back(c.request);
  standin_.record(0);
  const std::vector<unsigned long> expected = {PPCLAIM, PPWCONTROL, PPRELEASE};
  EXPECT_EQ(requests, expected);
}

}  // namespace
