// The expander stage: run-length expansion (methods 3, 8 and 10) and the
// plain copy of method 9.
//
// Coding: 0x90 0x00 is one literal 0x90; 0x90 c (c >= 1) adds c - 1 copies of
// the last byte; every other byte stands for itself. A marker whose count byte
// has not come yet waits for the next piece of the intermediate buffer.
#pragma once

#include <cstdint>

#include "handoff/handoff.h"

namespace unvok {

class RunLengthExpander {
 public:
  static constexpr std::uint8_t run_marker = 0x90;

  // Starts an entry: no marker waits. The last byte stays from the entry
  // before (a run at an entry's start repeats it).
  void begin_entry() { marker_pending_ = false; }

  // Expands all of mid into out (mid.count becomes 0). out goes to next once
  // it holds out.capacity - 4 bytes, or before a run that would reach that
  // limit, so a run of up to 254 copies is one fill after one room check.
  void expand(MidBuffer& mid, OutBuffer& out, CheckStage& next);

  // Hands on what out still holds; a marker still waiting is dropped.
  void finish(OutBuffer& out, CheckStage& next);

  // For a test: the byte a run repeats.
  void set_last_byte(std::uint8_t byte) { last_byte_ = byte; }

 private:
  std::uint8_t last_byte_ = 0;   // byte a run repeats; kept across entries
  bool marker_pending_ = false;  // a marker waits for its count byte
};

// Method 9's expander: copies all of mid into out (mid.count becomes 0),
// handing out to next whenever it is full.
void expand_plain(MidBuffer& mid, OutBuffer& out, CheckStage& next);

}  // namespace unvok
