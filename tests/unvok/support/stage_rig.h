// Runs the method-10 decoder as the pipeline's decoder stage over the real
// input buffer: the archive (a header's worth of bytes, the entry's data, the
// next header) is read through the extractor's own refill, the decoder object
// gets this entry's bytes of each load, the bytes it keeps are kept by the
// extractor's own keep step, and the extractor's own advance step decides
// when the entry's data is used up. A recording expander takes the output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vok_test {

struct RigPlan {
  // Sizes of the loads read from the archive, used in turn; 0 stands for
  // "as much as the input buffer takes". The first load also brings the
  // lead bytes.
  std::vector<std::size_t> load_sizes{0};
  std::size_t in_capacity = 20000;
  std::size_t mid_capacity = 20000;
  // Bytes of the archive before the entry's data in the first load (the
  // entry header), so that the data starts at in_pos = lead.
  std::size_t lead = 29;
  // Bytes of the archive behind the entry's data (the next header). With
  // none, the archive ends with the entry's data.
  std::vector<std::uint8_t> trailer{0x1A, 0x00};
  // The entry's compressed size as its header claims it; larger than the
  // stream for a truncated archive. Unset: the stream's size.
  std::size_t claimed_size = static_cast<std::size_t>(-1);
  // Run the decoder's finish at the end.
  bool finish = true;
};

struct RigResult {
  std::vector<std::uint8_t> output;   // bytes passed on to the expander
  std::vector<std::size_t> kept;      // carry_count after each decode
  std::size_t expander_calls = 0;     // times the expander ran
  std::size_t largest_piece = 0;      // most bytes in the buffer at one expander call
  std::vector<std::size_t> hand_overs;  // bytes in the buffer at each expander call
  std::vector<std::uint8_t> waiting;  // bytes left in the buffer when not finished
  unsigned window_pos = 0;            // window position after the last decode
  std::vector<std::uint8_t> window;   // window and spare bytes after the last decode
};

RigResult run_method10_stage(std::span<const std::uint8_t> stream, const RigPlan& plan = {});

// The same into result, whose storage the next run into it reuses: for fuzz
// targets that run the stage thousands of times a second.
void run_method10_stage(RigResult& result, std::span<const std::uint8_t> stream,
                        const RigPlan& plan = {});

}  // namespace vok_test
