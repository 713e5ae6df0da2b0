#include "support/stage_rig.h"

#include <algorithm>
#include <map>
#include <memory>
#include <utility>

#include "archive_io.h"
#include "method10/window.h"
#include "pipeline/pipeline.h"
#include "record.h"
#include "support/memory_services.h"
#include "support/recording_expander.h"

namespace vok_test {

namespace {

constexpr std::size_t work_area_size = 40977;

// A buffer of exactly this size for this use, kept for the next run of the
// same size: fuzz targets run the rig thousands of times a second, and the
// exact size lets the sanitizer see a reach past the end.
std::vector<std::uint8_t>& buffer(int use, std::size_t size) {
  static std::map<std::pair<int, std::size_t>, std::vector<std::uint8_t>> kept;
  std::vector<std::uint8_t>& b = kept[{use, size}];
  b.resize(size);
  return b;
}

// The plan's load sizes, used in turn, as the in-memory layer's list of read
// sizes (whose last size repeats): long enough to cover the whole archive.
std::vector<std::size_t> read_sizes(const RigPlan& plan, std::size_t archive_size) {
  std::vector<std::size_t> sizes;
  std::size_t covered = 0;
  for (std::size_t i = 0; covered <= archive_size; ++i) {
    std::size_t size = plan.load_sizes[i % plan.load_sizes.size()];
    if (i == 0 && size != 0) size += plan.lead;
    sizes.push_back(size);
    covered += size == 0 ? plan.in_capacity : size;
  }
  return sizes;
}

}  // namespace

RigResult run_method10_stage(std::span<const std::uint8_t> stream, const RigPlan& plan) {
  using unvok::Method10Decoder;
  RigResult result;

  std::vector<std::uint8_t> archive(plan.lead, 0xEE);
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.insert(archive.end(), plan.trailer.begin(), plan.trailer.end());
  MemoryServices sys;
  sys.log_data_calls(false);
  sys.add_file("A.VOK", archive);
  sys.set_load_sizes(read_sizes(plan, archive.size()));

  std::vector<std::uint8_t>& in_buf = buffer(0, plan.in_capacity);
  std::vector<std::uint8_t>& mid_buf = buffer(1, plan.mid_capacity);
  // The decoder's part of the work area starts as a pattern, so that reading
  // what it has not written shows.
  std::vector<std::uint8_t>& work_area = buffer(2, work_area_size);
  std::fill_n(work_area.begin(), Method10Decoder::work_area_bytes, std::uint8_t{0xA5});
  unvok::MidBuffer mid{mid_buf.data(), 0, static_cast<std::uint16_t>(plan.mid_capacity)};
  RecordingExpander next;
  auto decoder = std::make_unique<Method10Decoder>();

  // The record as the front end leaves it when an entry's header has been
  // read: the archive open, the input buffer empty.
  unvok::reset_state();
  unvok::ProgramState& s = unvok::state;
  unvok::PipelineState& p = s.pipe;
  s.sys = &sys;
  sys.open_archive("A.VOK", s.front.archive);
  p.in_buf = in_buf.data();
  p.in_capacity = static_cast<std::uint16_t>(plan.in_capacity);
  p.compressed_left = static_cast<std::uint32_t>(
      plan.claimed_size == static_cast<std::size_t>(-1) ? stream.size() : plan.claimed_size);
  unvok::refill_input();
  p.in_pos = static_cast<std::uint16_t>(std::min<std::size_t>(plan.lead, p.in_count));

  decoder->begin_entry(work_area.data());
  do {
    unvok::keep_unread(decoder->decode(unvok::entry_bytes_in_load(), mid, next));
    result.kept.push_back(p.carry_count);
  } while (!unvok::advance_input());
  result.window_pos = decoder->window_pos();
  result.window.assign(work_area.begin(), work_area.begin() + Method10Decoder::work_area_bytes);

  if (plan.finish) {
    decoder->finish(mid, next);
  } else {
    result.waiting.assign(mid.data, mid.data + mid.count);
  }
  s.sys = nullptr;
  result.output = next.output;
  result.expander_calls = next.hand_overs.size();
  for (std::size_t piece : next.hand_overs)
    result.largest_piece = std::max(result.largest_piece, piece);
  return result;
}

}  // namespace vok_test
