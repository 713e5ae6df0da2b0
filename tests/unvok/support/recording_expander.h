// The stage after a decoder, for tests that drive a decoder object alone:
// records every byte handed on, the size of each hand-over, and empties the
// buffer as the real expander does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "handoff/handoff.h"

namespace vok_test {

class RecordingExpander final : public unvok::Expander {
 public:
  void expand(unvok::MidBuffer& mid) override {
    output.insert(output.end(), mid.data, mid.data + mid.count);
    hand_overs.push_back(mid.count);
    mid.count = 0;
  }

  std::vector<std::uint8_t> output;     // everything handed on, in order
  std::vector<std::size_t> hand_overs;  // mid.count at each hand-over
};

}  // namespace vok_test
