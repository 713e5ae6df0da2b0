// Runs the extractor's method-10 decoder alone: the test plays the pipeline
// around it. The stream is handed over in loads the way the extraction loop
// does (kept bytes first, the next load behind them), and the expander slot
// captures whatever the decoder passes on through mid_buf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace m10test {

struct FeedPlan {
  // Sizes of the loads read from the archive, used in turn; 0 stands for
  // "as much as the input buffer takes".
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
  // Run the decoder's finish routine at the end.
  bool finish = true;
};

struct FeedResult {
  std::vector<std::uint8_t> output;        // bytes passed on to the expander
  std::vector<std::size_t> kept;           // bytes kept over the refill after each decode
  std::size_t expander_calls = 0;          // times the expander process ran
  std::size_t largest_piece = 0;           // most bytes in mid_buf at one expander call
  std::vector<std::uint8_t> waiting;       // bytes left in mid_buf when not finished
  unsigned window_pos = 0;                 // window_pos after the last decode
  std::vector<std::uint8_t> window;        // window and spare bytes after the last decode
};

// Runs a method-10 decoder object over test buffers: begin_entry, one decode
// per load with the pipeline's accounting of used and kept bytes, and (per
// plan) finish.
FeedResult feed_method10(std::span<const std::uint8_t> stream, const FeedPlan& plan = {});

}  // namespace m10test
