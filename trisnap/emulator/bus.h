// The emulated PC's I/O bus.
//
// Devices are attached at port ranges; a read of a port nobody answers gives
// 0xFF, as an open ISA bus does, and a write to it is lost. Every access costs
// access_ns of the bus's clock, charged before the device acts, so a device
// sees the moment its access completes. The bus also holds the interrupt
// mask flag. An attached trace sink hears of every access and every mask
// change. The printer port, whose status register a waiting program polls
// once per bus cycle, is reached without the look-up and the virtual call,
// its status port before any other.
#pragma once

#include <array>
#include <cstdint>

#include "emulator/clock.h"
#include "emulator/io_device.h"
#include "emulator/printer_port.h"
#include "emulator/trace.h"
#include "platform/interfaces/port_backend.h"

namespace emulator {

class Bus final : public platform::PortBackend {
 public:
  static constexpr std::uint64_t access_ns = 1000;

  explicit Bus(Clock& clock) : clock_(clock) {}
  Bus(const Bus&) = delete;
  Bus& operator=(const Bus&) = delete;

  // Attaches a device at ports first..last (inclusive). Returns false when the
  // range overlaps an attached device or the bus has no room left.
  bool attach(std::uint16_t first, std::uint16_t last, IoDevice& device);
  // Attaches the printer port at its base..base + 2.
  bool attach(PrinterPort& port);
  // Detaches whatever device answers at port first.
  void detach(std::uint16_t first);

  std::uint8_t in(std::uint16_t port) override {
    clock_.advance_ns(access_ns);
    std::uint8_t value;
    if (port == status_port_) [[likely]]
      value = printer_->status_register();
    else
      value = on_printer_port(port) ? printer_->read_register(port) : read_elsewhere(port);
    if (trace_ != nullptr) [[unlikely]]
      trace(BusEvent::Kind::in, port, value);
    return value;
  }

  void out(std::uint16_t port, std::uint8_t value) override {
    clock_.advance_ns(access_ns);
    if (port == control_port_) [[likely]]
      printer_->write_control(value);
    else if (on_printer_port(port))
      printer_->PrinterPort::write(port, value);
    else
      write_elsewhere(port, value);
    if (trace_ != nullptr) [[unlikely]]
      trace(BusEvent::Kind::out, port, value);
  }

  // What a run of reads of one port found.
  struct Poll {
    std::uint8_t value;          // the last value read
    bool found;                  // it showed the wanted bits
    bool missed;                 // a read showed other bits
    std::uint64_t miss_begun_ns; // the time before the last read that showed other bits
    std::uint64_t miss_done_ns;  // and after it
  };

  // Reads `port` again and again until a value whose bits under `mask` are
  // `want`, or up to the first read that shows other bits and is done at or
  // after `until_ns`: each read costs, answers and is traced as one in()
  // would. The reads of the printer's status that its device's kept status
  // answers with other bits, up to the clock's next event, pass in one step.
  Poll poll(std::uint16_t port, std::uint8_t mask, std::uint8_t want, std::uint64_t until_ns);

  void mask_interrupts() override;
  void unmask_interrupts() override;
  bool interrupts_masked() const override { return masked_; }

  void pause_ns(std::uint64_t ns) override { clock_.advance_ns(ns); }

  Clock& clock() { return clock_; }
  void set_trace(TraceSink* trace) { trace_ = trace; }

 private:
  struct Range {
    std::uint16_t first;
    std::uint16_t last;
    IoDevice* device;
  };

  bool on_printer_port(std::uint16_t port) const {
    return printer_ != nullptr &&
           static_cast<std::uint16_t>(port - printer_->base()) <= PrinterPort::control_offset;
  }

  // The accesses of every other device, and the trace: out of line, so that
  // the printer port's path stays short.
  std::uint8_t read_elsewhere(std::uint16_t port);
  void write_elsewhere(std::uint16_t port, std::uint8_t value);
  void trace(BusEvent::Kind kind, std::uint16_t port, std::uint8_t value);
  void pass_kept_status_reads(std::uint8_t mask, std::uint8_t want, std::uint64_t until_ns,
                              Poll& poll);

  IoDevice* find(std::uint16_t port) const {
    for (std::size_t i = 0; i < used_; ++i)
      if (port >= ranges_[i].first && port <= ranges_[i].last) return ranges_[i].device;
    return nullptr;
  }

  Clock& clock_;
  std::array<Range, 8> ranges_{};
  std::size_t used_ = 0;
  PrinterPort* printer_ = nullptr;  // also in ranges_
  // The printer port's status port, the one a waiting program polls; no_port
  // while no printer port is attached.
  static constexpr std::uint32_t no_port = 0x10000;
  std::uint32_t status_port_ = no_port;
  std::uint32_t control_port_ = no_port;  // its control port, the one most written
  bool masked_ = false;
  TraceSink* trace_ = nullptr;
};

}  // namespace emulator
