#include "support/lzw_harness.h"

#include <algorithm>

#include "support/recording_expander.h"

namespace vok_test {
namespace {

constexpr std::size_t guard_size = 64;
constexpr std::uint8_t guard_byte = 0xC3;
constexpr std::size_t lead = 5;           // bytes of the previous entry before the chunk
constexpr std::uint8_t junk = 0x41;       // fills the input buffer around the entry's bytes
constexpr std::size_t full_load = 20000;  // the program's input buffer

}  // namespace

LzwHarness::LzwHarness() : work_area_(40977) {
  // Whatever an earlier method left in the work area.
  for (std::size_t i = 0; i < work_area_.size(); ++i)
    work_area_[i] = static_cast<std::uint8_t>(i * 7 + 0x5D);
}

bool LzwHarness::mid_guard_intact() const {
  return std::all_of(mid_.begin() + mid_capacity, mid_.end(),
                     [](std::uint8_t b) { return b == guard_byte; });
}

Bytes LzwHarness::decode(const Bytes& data, unsigned max_code_bits, std::size_t chunk) {
  std::vector<std::size_t> splits;
  if (chunk == 0) chunk = full_load;
  for (std::size_t at = chunk; at < data.size(); at += chunk) splits.push_back(at);
  return decode_split(data, max_code_bits, splits);
}

Bytes LzwHarness::decode_split(const Bytes& data, unsigned max_code_bits,
                               const std::vector<std::size_t>& splits) {
  mid_.assign(mid_capacity + guard_size, guard_byte);
  unvok::MidBuffer mid{mid_.data(), 0, static_cast<std::uint16_t>(mid_capacity)};
  RecordingExpander next;

  decoder.begin_entry(work_area_.data(), max_code_bits);
  std::vector<std::size_t> ends = splits;
  ends.push_back(data.size());
  std::size_t from = 0;
  for (std::size_t to : ends) {
    to = std::max(to, from);
    const bool last = to == data.size();
    // A load that ends with the entry's data is followed by the next header;
    // any other fills the buffer exactly, so that reading past it is caught.
    Bytes in(lead + (to - from) + (last ? 8 : 0), junk);
    std::copy(data.begin() + static_cast<std::ptrdiff_t>(from),
              data.begin() + static_cast<std::ptrdiff_t>(to), in.begin() + lead);
    const unvok::Chunk chunk{in.data(), static_cast<std::uint16_t>(lead),
                             static_cast<std::uint16_t>(lead + (to - from)),
                             static_cast<std::uint16_t>(in.size()), last};
    decoder.decode(chunk, mid, next);
    from = to;
    if (last) break;
  }
  hand_overs = next.hand_overs;
  decoder.finish(mid, next);
  return next.output;
}

}  // namespace vok_test
