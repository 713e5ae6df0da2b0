/*
 * Moves the intermediate buffer into the output buffer, expanding runs or copying plainly, and
 * hands the output to the check stage as it fills. The expander's state outlives a call, so a
 * marker and its count byte may arrive in different buffers. The check stage must make room by
 * lowering out.count.
 */
#include "pipeline/rle.h"

#include <cstring>

#include "pipeline/literal_copy.h"

namespace unvok {

void RunLengthExpander::expand(MidBuffer& mid, OutBuffer& out, CheckStage& next) {
  const unsigned limit = out.capacity - 4u;
  std::uint8_t* const data = out.data;
  std::uint8_t last = last_byte_;
  bool pending = marker_pending_;
  unsigned count = out.count;

  auto flush = [&] {
    out.count = static_cast<std::uint16_t>(count);
    next.check(out);
    count = out.count;
  };

  const std::uint8_t* in = mid.data;
  const std::uint8_t* const end = in + mid.count;
  while (in != end) {
    if (pending) {
      const std::uint8_t b = *in++;
      pending = false;
      if (b == 0) {
        if (count + 2 >= limit) flush();
        data[count++] = run_marker;
        last = run_marker;
      } else {
        // The literal already written is the first copy: 0x41 0x90 0x04 writes 0x41 once, then n =
        // 3 more.
        const unsigned n = b - 1u;
        // With limit 1000 and n = 254, a count of 744 flushes first; 743 does not and ends at 997.
        if (count + n + 2 >= limit) flush();
        std::memset(data + count, last, n);
        count += n;
      }
      continue;
    }
    // The literal bytes up to the next marker, as far as out has room
    // before the limit: the same hand-overs as one byte at a time.
    std::size_t piece = static_cast<std::size_t>(end - in);
    // At least 1, so the loop still advances when count has reached the limit; that byte then
    // forces a flush.
    const unsigned room = count < limit ? limit - count : 1;
    if (piece > room) piece = room;
    const std::size_t copied = copy_literals(in, piece, run_marker, data + count);
    if (copied > 0) {
      count += static_cast<unsigned>(copied);
      in += copied;
      last = in[-1];
      if (count >= limit) flush();
    }
    if (copied < piece) {
      pending = true;
      ++in;
    }
  }
  out.count = static_cast<std::uint16_t>(count);
  mid.count = 0;
  last_byte_ = last;
  marker_pending_ = pending;
}

void RunLengthExpander::finish(OutBuffer& out, CheckStage& next) {
  if (out.count > 0) next.check(out);
}

void expand_plain(MidBuffer& mid, OutBuffer& out, CheckStage& next) {
  unsigned taken = 0;
  while (taken < mid.count) {
    unsigned piece = mid.count - taken;
    const unsigned room = out.capacity - out.count;
    if (piece > room) piece = room;
    std::memcpy(out.data + out.count, mid.data + taken, piece);
    out.count = static_cast<std::uint16_t>(out.count + piece);
    taken += piece;
    // Called after every piece, full or not, so nothing waits for a finish.
    next.check(out);
  }
  mid.count = 0;
}

}  // namespace unvok
