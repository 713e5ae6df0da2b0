#include "pipeline/rle.h"

#include <cstring>

#include "record.h"

namespace unvok {

void rle_init() {
  state.pipe.marker_pending = false;
  call(init_check);
}

// Expands all of the intermediate buffer into out_buf. out_buf is handed to the check stage
// once it holds out_capacity - 4 bytes, or before a run that would reach that
// limit, so a run of up to 254 copies is one fill after one room check.
void rle_process() {
  PipelineState& p = state.pipe;
  const std::uint16_t limit = static_cast<std::uint16_t>(p.out_capacity - 4);
  std::uint8_t* const out = p.out_buf;
  std::uint8_t last = p.last_byte;
  bool pending = p.marker_pending;
  unsigned count = p.out_count;

  auto flush = [&] {
    p.out_count = static_cast<std::uint16_t>(count);
    call(process_check);
    count = p.out_count;
  };

  const std::uint8_t* in = p.mid.data;
  const std::uint8_t* const end = in + p.mid.count;
  while (in != end) {
    const std::uint8_t b = *in++;
    if (pending) {
      pending = false;
      if (b == 0) {
        if (count + 2 >= limit) flush();
        out[count++] = run_marker;
        last = run_marker;
      } else {
        const unsigned n = b - 1u;
        if (count + n + 2 >= limit) flush();
        std::memset(out + count, last, n);
        count += n;
      }
    } else if (b == run_marker) {
      pending = true;
    } else {
      out[count++] = b;
      last = b;
      if (count >= limit) flush();
    }
  }
  p.out_count = static_cast<std::uint16_t>(count);
  p.mid.count = 0;
  p.last_byte = last;
  p.marker_pending = pending;
}

void rle_finish() {
  if (state.pipe.out_count > 0) call(process_check);
  call(finish_check);
}

void pass_through() {
  PipelineState& p = state.pipe;
  unsigned taken = 0;
  while (taken < p.mid.count) {
    unsigned piece = p.mid.count - taken;
    const unsigned room = p.out_capacity - p.out_count;
    if (piece > room) piece = room;
    std::memcpy(p.out_buf + p.out_count, p.mid.data + taken, piece);
    p.out_count = static_cast<std::uint16_t>(p.out_count + piece);
    taken += piece;
    call(process_check);
  }
  p.mid.count = 0;
}

}  // namespace unvok
