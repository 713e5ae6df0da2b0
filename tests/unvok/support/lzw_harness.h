// Drives an LZW decoder object the way the extraction loop does: an entry's
// compressed data arrives in loads of a chosen size at an offset inside the
// input buffer, with bytes of the neighbouring entries around it, and a
// recording expander takes what the decoder hands on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "lzw/lzw_decoder.h"

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

class LzwHarness {
 public:
  LzwHarness();

  // Extracts one entry of data with the given max_code_bits (13 for method 9,
  // 0 for method 8), in loads of chunk bytes (0: loads of 20000 bytes, as the
  // program reads them). Returns the bytes handed to the expander. The work
  // area keeps its contents from one entry to the next, as in the program.
  Bytes decode(const Bytes& data, unsigned max_code_bits, std::size_t chunk);

  // The same with loads that end at the given offsets into data.
  Bytes decode_split(const Bytes& data, unsigned max_code_bits,
                     const std::vector<std::size_t>& splits);

  // The bytes just past mid_capacity were never written.
  bool mid_guard_intact() const;

  unsigned mid_capacity = 20000;

  // Of the last entry: mid.count at each hand-over during decode (not the
  // finish).
  std::vector<std::size_t> hand_overs;

  unvok::LzwDecoder decoder;

 private:
  Bytes work_area_;
  Bytes mid_;
};

}  // namespace vok_test
