// The program's ports on a real computer with the digitizer on one of its
// parallel ports.
//
// Ports:
//   base + 0..2        data, status and control of the host's parallel
//                      port, one ppdev ioctl an access (ppdev_port.h);
//                      reads of data and control give the last values
//                      written.
//   0x42, 0x43, 0x61, 0x62  PIT channel 2 and its gate and output, the same
//                      timer the emulated PC has, counting on the host's
//                      monotonic clock, so its one-shot lasts its real 15 us.
//   any other          reads 0xFF; writes are lost.
// Pauses spin on the monotonic clock, which is also the time the program's
// waits are measured on. Masking interrupts, which user space cannot do,
// raises the process to a real-time priority instead, and unmasking drops
// it again (realtime.h); what the system refused of that is a note to the
// host (on standard error without one).
//
// The emulated PC's clock, which tells the screen a person watches when to
// look at the wall clock, stands still here; the host is told instead that
// the screen may be redrawn each time the program unmasks interrupts and
// just before it masks them (between two columns of a capture, say), and
// never while they are masked.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "emulator/clock.h"
#include "emulator/host_link.h"
#include "emulator/pit.h"
#include "emulator/trace.h"
#include "platform/interfaces/port_backend.h"
#include "platform/interfaces/time_source.h"
#include "realport/ppdev_port.h"
#include "realport/realtime.h"

namespace host {

class PpdevBackend final : public platform::PortBackend, public platform::TimeSource {
 public:
  // Opens and claims the port at `path` for registers at `base`; null and
  // the reason when it cannot be had.
  static std::unique_ptr<PpdevBackend> open(const std::string& path, std::uint16_t base,
                                            PpdevPort::Error& error);

  std::uint8_t in(std::uint16_t port) override;
  void out(std::uint16_t port, std::uint8_t value) override;

  void mask_interrupts() override;
  void unmask_interrupts() override;
  bool interrupts_masked() const override { return masked_; }

  void pause_ns(std::uint64_t ns) override;
  std::uint64_t now_ns() const override;

  // Tells `host` (null: nobody) around every stretch of masked interrupts.
  void set_host(emulator::HostLink* host) { host_ = host; }
  // Hands `trace` (null: nobody) every access and every masking and
  // unmasking, timed in nanoseconds of the host's clock since the port was
  // opened.
  void set_trace(emulator::TraceSink* trace) { trace_ = trace; }

  const RealtimeScheduling& realtime() const { return realtime_; }
  RealtimeScheduling& realtime() { return realtime_; }

 private:
  PpdevBackend(PpdevPort port, std::uint16_t base);
  bool timer_port(std::uint16_t port) const;
  std::uint8_t read(std::uint16_t port);
  void trace(emulator::BusEvent::Kind kind, std::uint16_t port, std::uint8_t value);
  // Moves the timer's clock to the host's time.
  void catch_up_timer();

  PpdevPort port_;
  std::uint16_t base_;
  std::uint64_t origin_ns_;  // monotonic time at the timer clock's 0
  emulator::Clock timer_clock_;
  emulator::Pit2 timer_;
  RealtimeScheduling realtime_;
  emulator::HostLink* host_ = nullptr;
  emulator::TraceSink* trace_ = nullptr;
  bool masked_ = false;
};

}  // namespace host
