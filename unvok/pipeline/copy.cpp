#include "pipeline/copy.h"

#include <cstring>

#include "archive_io.h"
#include "record.h"

namespace unvok {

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
}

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
}

}  // namespace unvok
