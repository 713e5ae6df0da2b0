// Drives the LZW decoder's three routines through the pipeline record the way
// the extraction loop does, without the rest of the pipeline: an entry's
// compressed data arrives in loads of a chosen size at an offset inside
// in_buf, the expander slots capture what the decoder hands on, and the
// in-memory service layer records the messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/memory_services.h"

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

class LzwHarness {
 public:
  LzwHarness();
  ~LzwHarness();
  LzwHarness(const LzwHarness&) = delete;
  LzwHarness& operator=(const LzwHarness&) = delete;

  // Extracts one entry of data with the given max_code_bits (13 for method 9,
  // 0 for method 8), in loads of chunk bytes (0: loads of 20000 bytes, as the
  // program reads them). Returns the bytes handed to the expander. The work
  // area keeps its contents from one entry to the next, as in the program;
  // exit_code and the console start anew.
  Bytes decode(const Bytes& data, std::uint16_t max_code_bits, std::size_t chunk);

  // The same with loads that end at the given offsets into data.
  Bytes decode_split(const Bytes& data, std::uint16_t max_code_bits,
                     const std::vector<std::size_t>& splits);

  // The messages of the last entry, concatenated.
  std::string console() const;

  // The bytes just past mid_capacity were never written.
  bool mid_guard_intact() const;

  unsigned mid_capacity = 20000;
  bool quiet = false;

  // Of the last entry: mid_count at each hand-over during lzw_process, and the
  // calls of the expander's init and finish.
  std::vector<unsigned> hand_overs;
  int expander_inits = 0;
  int expander_finishes = 0;

 private:
  static void capture_process();
  static void count_init();
  static void count_finish();

  MemoryServices sys_;
  std::size_t console_start_ = 0;
  Bytes work_area_;
  Bytes mid_;
  Bytes output_;
  bool finishing_ = false;
};

}  // namespace vok_test
