#include "archive_io.h"
#include "pipeline/pipeline.h"

namespace unvok {

// The entry's bytes of this load that the decoder did not keep over the
// refill are used; the entry is done when they cover what is left of it.
bool advance_input() {
  PipelineState& p = state.pipe;
  const int unread = static_cast<int>(p.in_count) - p.in_pos - p.carry_count;
  const std::uint32_t consumed = unread > 0 ? static_cast<std::uint32_t>(unread) : 0;
  if (p.compressed_left <= consumed) {
    p.in_pos = static_cast<std::uint16_t>(p.in_pos + p.compressed_left);
    p.compressed_left = 0;
    p.carry_count = 0;
    return true;
  }
  p.compressed_left -= consumed;
  return !refill_input();
}

}  // namespace unvok
