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

// The plan's load sizes as the in-memory layer's list of read sizes: the
// first with the lead bytes, then all of them in turn, again and again.
std::vector<std::size_t> read_sizes(const RigPlan& plan) {
  std::vector<std::size_t> sizes(plan.load_sizes);
  if (sizes[0] != 0) sizes[0] += plan.lead;
  sizes.push_back(plan.load_sizes[0]);
  return sizes;
}

// The decoder object, made once: every entry begins it afresh.
unvok::Method10Decoder& decoder_object() {
  static unvok::Method10Decoder decoder;
  return decoder;
}

}  // namespace

RigResult run_method10_stage(std::span<const std::uint8_t> stream, const RigPlan& plan) {
  RigResult result;
  run_method10_stage(result, stream, plan);
  return result;
}

void run_method10_stage(RigResult& result, std::span<const std::uint8_t> stream,
                        const RigPlan& plan) {
  using unvok::Method10Decoder;

  std::vector<std::uint8_t> archive = spare_bytes();
  archive.assign(plan.lead, 0xEE);
  archive.insert(archive.end(), stream.begin(), stream.end());
  archive.insert(archive.end(), plan.trailer.begin(), plan.trailer.end());
  MemoryServices sys;
  sys.log_data_calls(false);
  sys.add_file("A.VOK", std::move(archive));
  // After the first load, the plan's sizes in turn.
  sys.set_load_sizes(read_sizes(plan), 1);

  std::vector<std::uint8_t>& in_buf = buffer(0, plan.in_capacity);
  std::vector<std::uint8_t>& mid_buf = buffer(1, plan.mid_capacity);
  // The decoder's part of the work area starts as a pattern, so that reading
  // what it has not written shows.
  std::vector<std::uint8_t>& work_area = buffer(2, work_area_size);
  std::fill_n(work_area.begin(), Method10Decoder::work_area_bytes, std::uint8_t{0xA5});
  unvok::MidBuffer mid{mid_buf.data(), 0, static_cast<std::uint16_t>(plan.mid_capacity)};
  RecordingExpander next;
  next.output.swap(result.output);
  next.output.clear();
  next.hand_overs.swap(result.hand_overs);
  next.hand_overs.clear();
  Method10Decoder& decoder = decoder_object();
  decoder = Method10Decoder{};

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

  result.kept.clear();
  decoder.begin_entry(work_area.data());
  do {
    unvok::keep_unread(decoder.decode(unvok::entry_bytes_in_load(), mid, next));
    result.kept.push_back(p.carry_count);
  } while (!unvok::advance_input());
  result.window_pos = decoder.window_pos();
  result.window.assign(work_area.begin(), work_area.begin() + Method10Decoder::work_area_bytes);

  result.waiting.clear();
  if (plan.finish) {
    decoder.finish(mid, next);
  } else {
    result.waiting.assign(mid.data, mid.data + mid.count);
  }
  s.sys = nullptr;
  result.output.swap(next.output);
  result.hand_overs.swap(next.hand_overs);
  result.expander_calls = result.hand_overs.size();
  result.largest_piece = 0;
  for (std::size_t piece : result.hand_overs)
    result.largest_piece = std::max(result.largest_piece, piece);
}

}  // namespace vok_test
