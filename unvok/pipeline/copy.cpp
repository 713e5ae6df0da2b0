#include "pipeline/copy.h"

#include <cstring>

#include "archive_io.h"
#include "record.h"

namespace unvok {

namespace {

// Whether the rest of the entry, after this load, can go from the archive
// straight into the stage's buffer: it has bytes beyond this load, and no
// password, whose un-garbling works on the input buffer, is given.
bool rest_read_directly(const Chunk& in) { return !in.data_ends && state.front.password[0] == 0; }

// Reads the rest of the entry into the stage's buffer (data, its count and
// capacity), a full buffer at a time, and hands each full buffer and the
// last bytes to the expander process, which empties it.
void read_rest_into(std::uint8_t* data, std::uint16_t& count, std::uint16_t capacity) {
  give_up_load();
  for (;;) {
    const std::uint16_t got =
        read_entry_data(data + count, static_cast<std::uint16_t>(capacity - count));
    if (got == 0) break;
    count = static_cast<std::uint16_t>(count + got);
    if (count == capacity) call(process_expander);
  }
  if (count > 0) call(process_expander);
}

// The rest of a packed entry goes into the whole input block: the input
// buffer, given up by then, and the intermediate buffer right behind it,
// which the expander empties at every call. Where the intermediate buffer
// lies elsewhere it alone is used.
void read_packed_rest() {
  PipelineState& p = state.pipe;
  const MidBuffer mid = p.mid;
  if (mid.data == p.in_buf + p.in_capacity) {
    p.mid = MidBuffer{p.in_buf, 0, static_cast<std::uint16_t>(p.in_capacity + mid.capacity)};
  }
  read_rest_into(p.mid.data, p.mid.count, p.mid.capacity);
  p.mid = mid;
}

}  // namespace

// This load's bytes are copied into the output buffer; the rest of the entry
// is then read straight into it, a full buffer at a time, so those bytes are
// never copied inside the program.
void copy_stored() {
  PipelineState& p = state.pipe;
  const Chunk in = entry_bytes_in_load();
  unsigned at = in.begin;
  while (at < in.end) {
    unsigned piece = in.end - at;
    const unsigned room = p.out.capacity - p.out.count;
    if (piece > room) piece = room;
    std::memcpy(p.out.data + p.out.count, in.buffer + at, piece);
    p.out.count = static_cast<std::uint16_t>(p.out.count + piece);
    at += piece;
    call(process_expander);
  }
  if (rest_read_directly(in)) read_rest_into(p.out.data, p.out.count, p.out.capacity);
}

// Likewise into the intermediate buffer, which the expander empties at every
// call.
void copy_packed() {
  PipelineState& p = state.pipe;
  const Chunk in = entry_bytes_in_load();
  unsigned at = in.begin;
  while (at < in.end) {
    unsigned piece = in.end - at;
    if (piece > p.mid.capacity) piece = p.mid.capacity;
    std::memcpy(p.mid.data, in.buffer + at, piece);
    p.mid.count = static_cast<std::uint16_t>(piece);
    at += piece;
    call(process_expander);
  }
  if (rest_read_directly(in)) read_packed_rest();
}

}  // namespace unvok
