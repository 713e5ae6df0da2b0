#include "support/lzw_harness.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "lzw.h"
#include "state.h"

namespace vok_test {
namespace {

constexpr std::size_t guard_size = 64;
constexpr std::uint8_t guard_byte = 0xC3;
constexpr std::size_t lead = 5;      // bytes of the previous entry before the chunk
constexpr std::uint8_t junk = 0x41;  // fills in_buf around the entry's bytes
constexpr std::size_t full_load = 20000;  // the program's input buffer

LzwHarness* active = nullptr;

}  // namespace

LzwHarness::LzwHarness() : work_area_(40977) {
  unvok::reset_state();
  // Whatever an earlier method left in the work area.
  for (std::size_t i = 0; i < work_area_.size(); ++i)
    work_area_[i] = static_cast<std::uint8_t>(i * 7 + 0x5D);
  active = this;
}

LzwHarness::~LzwHarness() {
  unvok::state.sys = nullptr;
  active = nullptr;
}

std::string LzwHarness::console() const { return sys_.console().substr(console_start_); }

bool LzwHarness::mid_guard_intact() const {
  return std::all_of(mid_.begin() + mid_capacity, mid_.end(),
                     [](std::uint8_t b) { return b == guard_byte; });
}

void LzwHarness::capture_process() {
  unvok::PipelineState& pipe = unvok::state.pipe;
  if (!active->finishing_) active->hand_overs.push_back(pipe.mid_count);
  active->output_.insert(active->output_.end(), pipe.mid_buf, pipe.mid_buf + pipe.mid_count);
  pipe.mid_count = 0;
}

void LzwHarness::count_init() { ++active->expander_inits; }
void LzwHarness::count_finish() { ++active->expander_finishes; }

Bytes LzwHarness::decode(const Bytes& data, std::uint16_t max_code_bits, std::size_t chunk) {
  std::vector<std::size_t> splits;
  if (chunk == 0) chunk = full_load;
  for (std::size_t at = chunk; at < data.size(); at += chunk) splits.push_back(at);
  return decode_split(data, max_code_bits, splits);
}

Bytes LzwHarness::decode_split(const Bytes& data, std::uint16_t max_code_bits,
                               const std::vector<std::size_t>& splits) {
  unvok::ProgramState& s = unvok::state;
  console_start_ = sys_.console().size();
  s.sys = &sys_;
  s.front.quiet = quiet ? 1 : 0;
  s.front.exit_code = 0;
  s.front.suggest_full_program = 0;
  output_.clear();
  hand_overs.clear();
  expander_inits = 0;
  expander_finishes = 0;
  finishing_ = false;
  mid_.assign(mid_capacity + guard_size, guard_byte);

  unvok::PipelineState& pipe = s.pipe;
  pipe.current = {};
  pipe.current.slot[unvok::init_expander] = count_init;
  pipe.current.slot[unvok::process_expander] = capture_process;
  pipe.current.slot[unvok::finish_expander] = count_finish;
  pipe.mid_buf = mid_.data();
  pipe.mid_count = 0;
  pipe.mid_capacity = static_cast<std::uint16_t>(mid_capacity);
  pipe.work_area = work_area_.data();
  pipe.max_code_bits = max_code_bits;
  pipe.compressed_left = static_cast<std::uint32_t>(data.size());
  pipe.carry_count = 0;

  unvok::lzw_init();
  std::vector<std::size_t> ends = splits;
  ends.push_back(data.size());
  std::size_t from = 0;
  for (std::size_t to : ends) {
    to = std::max(to, from);
    const bool last = to == data.size();
    // A load that ends with the entry's data is followed by the next header;
    // any other fills in_buf exactly, so that reading past it is caught.
    Bytes in(lead + (to - from) + (last ? 8 : 0), junk);
    std::copy(data.begin() + from, data.begin() + to, in.begin() + lead);
    pipe.in_buf = in.data();
    pipe.in_pos = lead;
    pipe.in_count = static_cast<std::uint16_t>(in.size());
    unvok::lzw_process();
    if (pipe.carry_count != 0) ADD_FAILURE() << "the decoder kept bytes over a refill";
    pipe.compressed_left -= static_cast<std::uint32_t>(to - from);
    pipe.in_buf = nullptr;
    from = to;
    if (last) break;
  }
  finishing_ = true;
  unvok::lzw_finish();
  return output_;
}

}  // namespace vok_test
