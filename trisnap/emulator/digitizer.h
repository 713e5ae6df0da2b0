// The slow-scan video digitizer on the printer port, with its camera.
//
// Datasheet
// ---------
// The digitizer sits behind the printer adapter and sees the control and
// data registers as the program writes them; it drives status bits 3-7.
// Time is the machine's virtual clock.
//
// Control register, as written:
//   bit 0 STROBE, bit 1 AUTO FEED, bit 2 INIT, bit 3 SELECT IN. Bit 4 (the
//   adapter's interrupt enable) is not connected.
//
// Pixel count (a horizontal position on the line):
//   - STROBE falling (bit 0, 1 -> 0): the data register is latched as the
//     count's low byte when SELECT IN is set, as its high byte when it is
//     clear.
//   - AUTO FEED falling (bit 1, 1 -> 0) with INIT clear: the latched bytes
//     become the pixel count. Committing a count of 0 whose bytes were
//     strobed since the last commit resets the digitizer (a pending sample
//     request ends) and genlocks the camera: its signal restarts at the
//     beginning of an odd field. The AUTO FEED pulses of the line
//     acknowledges commit the same bytes again and so never genlock, even
//     while the count is 0.
//   - Pixel count p samples frame column p - 47; counts outside 47..686 give
//     black.
//
// Sampling:
//   - AUTO FEED falling with INIT set: a sample request. The digitizer holds
//     the sample of the current line at the current pixel count (the scene's
//     sample at that frame column and the line's frame row, at that moment)
//     and is ready 2,000 ns later.
//   - SELECT IN rising (bit 3, 0 -> 1): acknowledge. Clears the sync latch,
//     remembers the moment, and ends any pending sample request.
//
// Sync latch: set by every falling edge of the camera's composite sync,
// whatever the control value; cleared only by an acknowledge.
//
// Status bit 3 (0 = low):
//   - SELECT IN clear (control 0x01, 0x02, 0x03, 0x07): the raw composite
//     sync level. Only a broad pulse is still low 15 us after a falling edge,
//     which is how a field sync is told from a line sync.
//   - SELECT IN and INIT set with a sample request pending (0x0F, 0x0D after
//     a request): low once the sample is ready.
//   - Otherwise (0x0B, 0x09, 0x0A, and 0x0F/0x0D with no request): low when
//     the sync latch is set, or when the sync level is low and at least
//     5,000 ns have passed since the last acknowledge. The latch makes every
//     line event count once although the program never waits for the level
//     to rise again; the second clause lets the read 15 us after an
//     acknowledge see a broad pulse as a field sync.
// Status bits 4-7: with SELECT IN and INIT set, sample bits 0-3; with INIT
// set and SELECT IN clear (0x07), bits 4 and 5 carry sample bits 4 and 5 and
// bits 6-7 read 0; otherwise 0. Bits 0-2 read 0.
//
// With the capture routine's 16 skipped line events for a first field and 17
// for a second, the first sample of a field is its line 0 (line 1 for a
// second field), so an interlaced capture that starts on an even field
// interleaves exactly. The capture routine's initialisation commits the
// count 0 right before each capture; the full field count of the first
// column then ends on the next even field, so a capture taken at once starts
// even. A capture started after the odd field's broad pulses have begun
// (about 190 us after the genlock) starts on an odd field instead, and its
// interlaced rows come out swapped in pairs, as on real interlaced hardware.
// A capture of W columns spans W + 1 fields, 2W + 1 when interlaced.
#pragma once

#include <cstdint>

#include "emulator/camera.h"
#include "emulator/clock.h"
#include "emulator/printer_port.h"
#include "emulator/scene.h"

namespace emulator {

class Digitizer : public ParallelDevice {
 public:
  static constexpr std::uint16_t first_pixel_count = 47;
  static constexpr std::uint64_t sample_ready_ns = 2'000;
  static constexpr std::uint64_t level_after_ack_ns = 5'000;

  Digitizer(const Clock& clock, const Scene& scene)
      : ParallelDevice(clock), clock_(clock), scene_(scene) {}

  CameraSignal& camera() { return camera_; }
  std::uint16_t pixel_count() const { return pixel_count_; }

  void data_written(std::uint8_t value) override { data_ = value; }
  void control_written(std::uint8_t value) override;

 protected:
  Status status_at(std::uint64_t now) override;

 private:
  static constexpr std::uint8_t strobe = lpt_control::strobe;
  static constexpr std::uint8_t auto_feed = lpt_control::auto_feed;
  static constexpr std::uint8_t init = lpt_control::init;
  static constexpr std::uint8_t select_in = lpt_control::select_in;
  // Status bit 3 carries the sync and ready levels (0 = low); with INIT set,
  // bits 4-7 carry sample bits 0-3 (SELECT IN set) or bits 4-5 sample bits
  // 4-5 (SELECT IN clear).
  static constexpr std::uint8_t signal_bit = lpt_status::error;

  void acknowledge(std::uint64_t now);
  void commit_count(std::uint64_t now);
  void request_sample(std::uint64_t now);
  bool latched(std::uint64_t now) const { return now >= next_edge_ns_; }

  const Clock& clock_;
  const Scene& scene_;
  CameraSignal camera_;
  // registers as last written
  std::uint8_t data_ = 0;
  std::uint8_t control_ = 0;
  // pixel count
  std::uint8_t count_low_ = 0;  // latched, not yet committed
  std::uint8_t count_high_ = 0;
  bool strobed_ = false;           // a byte was latched since the last commit
  std::uint16_t pixel_count_ = 0;  // the committed count
  // sync latch: set once the clock reaches the first edge after the last acknowledge
  std::uint64_t ack_ns_ = 0;
  std::uint64_t next_edge_ns_ = 0;
  // sample
  bool request_pending_ = false;
  std::uint64_t ready_ns_ = 0;
  std::uint8_t sample_ = 0;  // the held sample, 0..63
};

}  // namespace emulator
