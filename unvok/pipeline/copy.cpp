#include "pipeline/copy.h"

#include <cstring>

#include "archive_io.h"
#include "record.h"

namespace unvok {

namespace {

// Whether the rest of the entry, after this load, can go from the archive
// straight into the stage's buffer: it has bytes beyond this load, and no
// password, whose un-garbling works on the input buffer, is given.
bool rest_read_directly(const Chunk& in) {
  return !in.data_ends && state.front.password[0] == 0;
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
  if (!rest_read_directly(in)) return;
  give_up_load();
  for (;;) {
    const std::uint16_t room = static_cast<std::uint16_t>(p.out.capacity - p.out.count);
    const std::uint16_t got = read_entry_data(p.out.data + p.out.count, room);
    if (got == 0) break;
    p.out.count = static_cast<std::uint16_t>(p.out.count + got);
    if (p.out.count == p.out.capacity) call(process_expander);
  }
  if (p.out.count > 0) call(process_expander);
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
  if (!rest_read_directly(in)) return;
  give_up_load();
  for (;;) {
    const std::uint16_t room = static_cast<std::uint16_t>(p.mid.capacity - p.mid.count);
    const std::uint16_t got = read_entry_data(p.mid.data + p.mid.count, room);
    if (got == 0) break;
    p.mid.count = static_cast<std::uint16_t>(p.mid.count + got);
    if (p.mid.count == p.mid.capacity) call(process_expander);
  }
  if (p.mid.count > 0) call(process_expander);
}

}  // namespace unvok
