#include "archive_io.h"

#include <cstring>

#include "messages.h"
#include "record.h"

namespace unvok {

bool refill_input() {
  PipelineState& p = state.pipe;
  if (p.in_eof) return false;
  const std::uint16_t kept = p.carry_count;
  const long got = state.sys->read(state.front.archive, p.in_buf + kept,
                                   static_cast<std::size_t>(p.in_capacity - kept));
  if (got < 0) fail_loudly(read_failure_text);
  p.in_file_end += static_cast<std::uint64_t>(got);
  p.carry_count = 0;
  p.in_pos = 0;
  if (got == 0) {
    // Kept bytes are left undecoded; the entry ends with what it had.
    p.in_eof = true;
    p.in_count = 0;
    p.ungarbled_to = 0;
    return false;
  }
  p.in_count = static_cast<std::uint16_t>(got + kept);
  p.ungarbled_to = kept;
  return true;
}

Chunk entry_bytes_in_load() {
  const PipelineState& p = state.pipe;
  const std::uint16_t begin = p.in_pos < p.in_count ? p.in_pos : p.in_count;
  const std::uint32_t held = static_cast<std::uint32_t>(p.in_count - begin);
  // The load may run past the entry: with 80 bytes held and 50 left, the chunk is 50 long and
  // flagged as the last.
  const std::uint32_t n = held < p.compressed_left ? held : p.compressed_left;
  return Chunk{p.in_buf, begin, static_cast<std::uint16_t>(begin + n), p.in_count,
               p.compressed_left <= held};
}

void give_up_load() {
  PipelineState& p = state.pipe;
  const Chunk in = entry_bytes_in_load();
  p.compressed_left -= static_cast<std::uint32_t>(in.end - in.begin);
  p.in_pos = 0;
  p.in_count = 0;
  p.ungarbled_to = 0;
  p.carry_count = 0;
}

std::uint16_t read_entry_data(std::uint8_t* buffer, std::uint16_t size) {
  PipelineState& p = state.pipe;
  if (p.compressed_left < size) size = static_cast<std::uint16_t>(p.compressed_left);
  if (size == 0 || p.in_eof) return 0;
  const long got = state.sys->read(state.front.archive, buffer, size);
  if (got < 0) fail_loudly(read_failure_text);
  if (got == 0) {
    p.in_eof = true;
    return 0;
  }
  p.compressed_left -= static_cast<std::uint32_t>(got);
  return static_cast<std::uint16_t>(got);
}

void keep_unread(std::uint16_t from) {
  PipelineState& p = state.pipe;
  const std::uint16_t tail = static_cast<std::uint16_t>(p.in_count - from);
  // The tail may overlap its new place at the front, which memmove allows.
  std::memmove(p.in_buf, p.in_buf + from, tail);
  p.carry_count = tail;
}

bool reload_from(std::uint16_t from) {
  PipelineState& p = state.pipe;
  keep_unread(from < p.in_count ? from : p.in_count);
  const std::uint16_t kept = p.carry_count;
  if (!refill_input()) {
    if (kept == 0) return false;
    p.in_count = kept;
    p.in_eof = false;
  }
  p.ungarbled_to = 0;
  return true;
}

std::uint64_t archive_offset_of(std::uint16_t at) {
  const PipelineState& p = state.pipe;
  return p.in_file_end - p.in_count + at;
}

void write_output() {
  PipelineState& p = state.pipe;
  if (p.out.count == 0) return;
  if (!state.sys->write(state.front.output, p.out.data, p.out.count)) {
    fail_loudly("\r\nUnable to write to data file.\r\n");
  }
  p.out.count = 0;
}

}  // namespace unvok
