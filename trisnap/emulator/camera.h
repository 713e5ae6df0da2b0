// The camera's video signal: an NTSC-like interlaced composite sync and the
// frame row each line carries.
//
// Times are virtual nanoseconds. A half-line lasts 31,778 ns, a line two
// half-lines, a field 525 half-lines (262.5 lines, about 59.94 fields per
// second); fields alternate even and odd. Counted in half-lines h from the
// start of each field, the composite sync is low
//   - h 0-5 and 12-17 (equalizing pulses): for the first 2,300 ns,
//   - h 6-11 (broad pulses, the vertical sync): for the first 27,100 ns,
//   - from h 18 on, every even h (horizontal sync): for the first 4,700 ns,
// and high otherwise; every low starts with a falling edge at the start of
// its half-line.
//
// Field line k is the line whose horizontal sync is at h = 40 + 2k. The even
// field's line k carries frame row 2k, the odd field's line k frame row
// 2k - 1; earlier lines are vertical blanking, and rows outside 0..479 are
// black.
//
// The camera runs from an even field at time 0; a genlock restarts it at the
// beginning of an odd field. Times before the last start read as that start.
#pragma once

#include <cstdint>

namespace emulator {

class CameraSignal {
 public:
  static constexpr std::uint64_t half_line_ns = 31'778;
  static constexpr std::uint32_t half_lines_per_field = 525;
  static constexpr std::uint64_t field_ns = half_line_ns * half_lines_per_field;
  static constexpr std::uint32_t first_line_half_line = 40;
  static constexpr std::uint64_t equalizing_low_ns = 2'300;
  static constexpr std::uint64_t broad_low_ns = 27'100;
  static constexpr std::uint64_t horizontal_low_ns = 4'700;

  // Restarts the signal at the beginning of an odd field at t_ns.
  void genlock(std::uint64_t t_ns);

  bool sync_low(std::uint64_t t_ns) { return sync_level(t_ns).low; }

  // The sync level at t_ns and the moment it may change: the end of the
  // low pulse, or the start of the next half-line while high.
  struct Level {
    bool low;
    std::uint64_t until_ns;
  };
  Level sync_level(std::uint64_t t_ns) {
    const Position at = locate(t_ns);
    std::uint64_t low_ns = 0;
    if (at.half_line < 6 || (at.half_line >= 12 && at.half_line < 18))
      low_ns = equalizing_low_ns;
    else if (at.half_line < 12)
      low_ns = broad_low_ns;
    else if ((at.half_line & 1) == 0)
      low_ns = horizontal_low_ns;
    if (at.offset_ns < low_ns) return {true, at.half_line_start_ns + low_ns};
    return {false, at.half_line_start_ns + half_line_ns};
  }

  // The first falling edge of the sync strictly after t_ns.
  std::uint64_t next_falling_edge_after(std::uint64_t t_ns);

  // The frame row the line current at t_ns carries, or -1 when it carries
  // none (blanking, or outside rows 0..479).
  int frame_row(std::uint64_t t_ns);

  // Whether the field current at t_ns is an odd one.
  bool odd_field(std::uint64_t t_ns) { return locate(t_ns).odd; }

 private:
  struct Position {
    std::uint32_t half_line;  // within the field, 0..524
    std::uint64_t offset_ns;  // within the half-line
    std::uint64_t half_line_start_ns;
    bool odd;
  };

  Position locate(std::uint64_t t_ns) {
    if (t_ns < origin_ns_) t_ns = origin_ns_;
    if (t_ns < field_start_ns_ || t_ns - field_start_ns_ >= field_ns) find_field(t_ns);
    const std::uint64_t into = t_ns - field_start_ns_;
    const auto h = static_cast<std::uint32_t>(static_cast<std::uint32_t>(into) / half_line_ns);
    const std::uint64_t start = std::uint64_t{h} * half_line_ns;
    return {h, into - start, field_start_ns_ + start, field_odd_};
  }

  void find_field(std::uint64_t t_ns);

  // where the signal was last started, and with which field
  std::uint64_t origin_ns_ = 0;
  bool origin_odd_ = false;
  // the field last looked at, found again from the origin when time leaves it
  std::uint64_t field_start_ns_ = 0;
  bool field_odd_ = false;
};

}  // namespace emulator
