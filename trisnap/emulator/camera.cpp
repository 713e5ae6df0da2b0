/*
 * Derives fields, sync edges and frame rows from virtual time, counting from the last start and
 * caching the current field.
 */
#include "emulator/camera.h"

namespace emulator {

void CameraSignal::genlock(std::uint64_t t_ns) {
  origin_ns_ = t_ns;
  origin_odd_ = true;
  field_start_ns_ = t_ns;
  field_odd_ = true;
}

void CameraSignal::find_field(std::uint64_t t_ns) {
  if (t_ns >= field_start_ns_ + field_ns && t_ns < field_start_ns_ + 2 * field_ns) {
    field_start_ns_ += field_ns;
    field_odd_ = !field_odd_;
    return;
  }
  const std::uint64_t fields = (t_ns - origin_ns_) / field_ns;
  field_start_ns_ = origin_ns_ + fields * field_ns;
  // An odd number of whole fields flips the parity: 3 fields after a genlock the field is even.
  field_odd_ = origin_odd_ != ((fields & 1) != 0);
}

std::uint64_t CameraSignal::next_falling_edge_after(std::uint64_t t_ns) {
  if (t_ns < origin_ns_) return origin_ns_;
  const Position at = locate(t_ns);
  std::uint32_t h = at.half_line + 1;
  // Odd half-lines from 19 on have no pulse: from 524, h goes 525, then 526, so the next field's
  // start is returned.
  if (h >= 18 && (h & 1) != 0) ++h;
  if (h >= half_lines_per_field) return field_start_ns_ + field_ns;
  return field_start_ns_ + std::uint64_t{h} * half_line_ns;
}

int CameraSignal::frame_row(std::uint64_t t_ns) {
  const Position at = locate(t_ns);
  if (at.half_line < first_line_half_line) return -1;
  const int line = static_cast<int>((at.half_line - first_line_half_line) / 2);
  const int row = at.odd ? 2 * line - 1 : 2 * line;
  return row < 480 ? row : -1;
}

}  // namespace emulator
