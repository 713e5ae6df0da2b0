#include "m10_feeder.h"

#include <algorithm>
#include <cstring>

#include "sl.h"
#include "state.h"

namespace m10test {

namespace {

constexpr std::size_t work_area_size = 40977;

FeedResult* capture_target = nullptr;

void ignore() {}

void capture_mid_buf() {
  unvok::PipelineState& p = unvok::state.pipe;
  capture_target->output.insert(capture_target->output.end(), p.mid_buf, p.mid_buf + p.mid_count);
  capture_target->largest_piece = std::max<std::size_t>(capture_target->largest_piece, p.mid_count);
  ++capture_target->expander_calls;
  p.mid_count = 0;
}

}  // namespace

FeedResult feed_method10(std::span<const std::uint8_t> stream, const FeedPlan& plan) {
  using unvok::state;
  FeedResult result;
  capture_target = &result;

  std::vector<std::uint8_t> archive(plan.lead, 0xEE);
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.insert(archive.end(), plan.trailer.begin(), plan.trailer.end());

  std::vector<std::uint8_t> in_buf(plan.in_capacity);
  std::vector<std::uint8_t> mid_buf(plan.mid_capacity);
  std::vector<std::uint8_t> work_area(work_area_size, 0xA5);

  unvok::PipelineState& p = state.pipe;
  for (auto& slot : p.current.slot) slot = ignore;
  p.current.slot[unvok::process_expander] = capture_mid_buf;
  p.in_buf = in_buf.data();
  p.in_capacity = static_cast<std::uint16_t>(plan.in_capacity);
  p.mid_buf = mid_buf.data();
  p.mid_capacity = static_cast<std::uint16_t>(plan.mid_capacity);
  p.mid_count = 0;
  p.work_area = work_area.data();
  p.carry_count = 0;
  p.in_eof = false;

  std::size_t claimed = plan.claimed_size == static_cast<std::size_t>(-1) ? stream.size()
                                                                          : plan.claimed_size;
  p.compressed_left = static_cast<std::uint32_t>(claimed);
  unvok::sl_init();

  std::size_t next = 0;        // archive offset of the next byte to load
  std::size_t carried = 0;     // bytes kept at the start of in_buf
  std::size_t load = 0;
  bool first = true;
  for (;;) {
    std::size_t wanted = plan.load_sizes[load++ % plan.load_sizes.size()];
    std::size_t room = plan.in_capacity - carried;
    if (wanted == 0) wanted = room;
    if (first) wanted += plan.lead;   // the header comes with the first load
    wanted = std::min(wanted, room);
    std::size_t got = std::min(wanted, archive.size() - next);
    if (got == 0 && !first) break;   // the archive has ended: the entry is done
    std::memcpy(in_buf.data() + carried, archive.data() + next, got);
    next += got;
    p.in_count = static_cast<std::uint16_t>(carried + got);
    p.in_pos = static_cast<std::uint16_t>(first ? plan.lead : 0);
    p.ungarbled_to = p.in_count;
    p.carry_count = 0;
    first = false;

    unvok::sl_process();
    result.kept.push_back(p.carry_count);
    result.window_pos = unvok::state.sl.window_pos;
    result.window.assign(work_area.begin(), work_area.begin() + unvok::sl_window_size + unvok::sl_spare_size);

    std::size_t consumed = p.in_count - p.in_pos - p.carry_count;
    if (p.compressed_left <= consumed) break;
    p.compressed_left -= static_cast<std::uint32_t>(consumed);
    carried = p.carry_count;
  }
  if (plan.finish) {
    unvok::sl_finish();
  } else {
    result.waiting.assign(p.mid_buf, p.mid_buf + p.mid_count);
  }
  capture_target = nullptr;
  return result;
}

}  // namespace m10test
