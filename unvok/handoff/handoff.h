// What a decoder is handed and hands on: this entry's bytes of this load of
// the input buffer, the intermediate buffer it fills, and the expander stage
// that empties that buffer; likewise the output buffer an expander fills and
// the check stage that empties it.
//
// The decoders know nothing else of the pipeline: a stage routine builds these
// from the program-wide record, and a test builds them from its own buffers.
#pragma once

#include <cstdint>

namespace unvok {

// This entry's bytes of this load: buffer[begin .. end). The buffer holds
// `held` bytes in all; those from end on belong to later entries, or (when
// data_ends is false) are the first bytes of this entry's next load that a
// decoder may keep over the refill.
struct Chunk {
  std::uint8_t* buffer;  // the input buffer
  std::uint16_t begin;   // first byte of the entry in this load
  std::uint16_t end;     // end of the entry's bytes in this load, at most held
  std::uint16_t held;    // bytes the buffer holds
  bool data_ends;        // the entry's data ends inside this load: no later load follows
};

// The intermediate buffer between decoder and expander.
struct MidBuffer {
  std::uint8_t* data;
  std::uint16_t count;     // bytes waiting for the expander
  std::uint16_t capacity;  // 20000 in the program
};

// The stage after a decoder. expand() takes all of mid.data[0 .. mid.count)
// and leaves mid.count 0. Called once per filled buffer, never per byte.
class Expander {
 public:
  virtual void expand(MidBuffer& mid) = 0;

 protected:
  ~Expander() = default;
};

// The output buffer between expander and check stage.
struct OutBuffer {
  std::uint8_t* data;
  std::uint16_t count;     // bytes waiting for the check stage
  std::uint16_t capacity;  // 40000, or 5500 when memory is short
};

// The stage after an expander. check() takes all of out.data[0 .. out.count)
// and leaves out.count 0. Called once per filled buffer, never per byte.
class CheckStage {
 public:
  virtual void check(OutBuffer& out) = 0;

 protected:
  ~CheckStage() = default;
};

}  // namespace unvok
