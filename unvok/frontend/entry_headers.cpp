#include "frontend/entry_headers.h"

#include <cstring>

#include "archive_io.h"
#include "frontend/code_page.h"
#include "frontend/listing.h"
#include "frontend/output.h"
#include "frontend/recovery.h"
#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

constexpr std::uint8_t entry_marker = 0x1A;
constexpr int header_rest = 27;  // header bytes after marker and method

enum class EntryKind : std::uint8_t { damaged, extract, skip };

constexpr EntryKind D = EntryKind::damaged;
constexpr EntryKind E = EntryKind::extract;
constexpr EntryKind S = EntryKind::skip;

// Methods 0 to 34; 0 and 31 are decided before the table is consulted.
constexpr EntryKind kinds[35] = {
    D, D, E, E, D, D, D, D, E, E,  //  0 to 9
    E, D, D, D, D, D, D, D, D, D,  // 10 to 19
    S, S, S, S, S, S, S, S, S, S,  // 20 to 29
    E, E, D, D, S,                 // 30 to 34
};

std::uint16_t get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

std::uint32_t get32(const std::uint8_t* at) {
  return get16(at) | (static_cast<std::uint32_t>(get16(at + 2)) << 16);
}

// The kind of a method 0 to 255 (methods outside the archive's table count as
// damaged).
EntryKind entry_kind(std::uint8_t method) {
  return method < sizeof kinds / sizeof kinds[0] ? kinds[method] : EntryKind::damaged;
}

// Moves the archive position forward by a distance that may exceed the
// signed 32-bit range of one seek. An archive that cannot be positioned (a
// pipe) is read through instead, so it is taken exactly as the same file.
void pass_over(std::uint32_t distance) {
  PipelineState& p = state.pipe;
  while (distance > 0) {
    const std::uint32_t step = distance > 0x7FFFFFFFu ? 0x7FFFFFFFu : distance;
    if (!state.sys->seek(state.front.archive, static_cast<std::int32_t>(step))) break;
    distance -= step;
    p.in_file_end += step;
  }
  while (distance > 0) {
    const std::uint32_t step = distance < p.in_capacity ? distance : p.in_capacity;
    const long got = state.sys->read(state.front.archive, p.in_buf, step);
    if (got < 0) fail_loudly(read_failure_text);
    if (got == 0) return;
    distance -= static_cast<std::uint32_t>(got);
    p.in_file_end += static_cast<std::uint64_t>(got);
  }
}

// The header's name field stands at in_pos but the header runs past in_count:
// the bytes from the name field on are kept at the start of the buffer and
// the rest is read behind them, so no backward move of the archive is needed.
// False when the archive cuts the header short.
bool reload_at_header() {
  return reload_from(state.pipe.in_pos) && state.pipe.in_count > header_rest;
}

std::uint32_t size_field() { return get32(state.pipe.in_buf + state.pipe.in_pos + 13); }

// Passes over size data bytes that begin at in_pos: inside the buffer, or
// with one move of the archive and one refill.
void skip_data(std::uint32_t size) {
  PipelineState& p = state.pipe;
  const std::uint32_t available = static_cast<std::uint32_t>(p.in_count - p.in_pos);
  if (size <= available) {
    p.in_pos = static_cast<std::uint16_t>(p.in_pos + size);
    return;
  }
  pass_over(size - available);
  refill_input();
}

// Passes over the entry whose complete header begins (name field) at in_pos.
void skip_entry() {
  PipelineState& p = state.pipe;
  const std::uint32_t size = size_field();
  p.in_pos = static_cast<std::uint16_t>(p.in_pos + header_rest);
  skip_data(size);
}

// Walks the records of an information entry (data at in_pos + 27) for the
// first description text; shows it and sets description_length. Never reads
// past in_count. False when the archive cuts the entry's header short.
bool show_description(std::uint8_t method) {
  PipelineState& p = state.pipe;
  const std::uint16_t length = static_cast<std::uint16_t>(size_field() & 0xFFFF);
  const unsigned end_of_entry = p.in_pos + header_rest + length;
  if (end_of_entry > 0xFFFF || end_of_entry >= p.in_count) {
    if (!reload_at_header()) return false;
  }
  unsigned at = p.in_pos + header_rest;
  int remaining = static_cast<std::int16_t>(length);
  while (remaining > 0) {
    if (at + 3 > p.in_count) return true;
    const unsigned record = get16(p.in_buf + at);
    if (record == 0) return true;
    if (p.in_buf[at + 2] == 0) {
      if (record <= 3 || at + record > p.in_count) return true;
      const unsigned n = record - 3;
      const unsigned copied = n < 60 ? n : 60;
      char* text = state.front.description;
      std::memcpy(text, p.in_buf + at + 3, copied);
      text[copied - 1] = 0;
      state.front.description_length = static_cast<std::uint16_t>(n);
      if (state.front.listing || state.front.testing) {
        list_note(method, text);
      } else {
        show_text(method == 20 ? "Extracting " : "   Extracting ", text);
      }
      return true;
    }
    at += record;
    remaining -= static_cast<int>(record);
  }
  return true;
}

// Reads one byte of the header at in_pos, refilling first when the buffer is
// used up; false at the end of the archive.
bool next_header_byte(std::uint8_t& byte) {
  PipelineState& p = state.pipe;
  if (p.in_pos >= p.in_count && !refill_input()) return false;
  byte = p.in_buf[p.in_pos++];
  return true;
}

}  // namespace

void skip_entry_data() { skip_data(state.front.header.compressed_size); }

bool plausible_header(std::uint16_t at, std::uint32_t held, bool at_end, bool searching) {
  const FrontEndState& f = state.front;
  const std::uint8_t* h = state.pipe.in_buf + at;
  if (held < 2 || h[0] != entry_marker) return false;
  const std::uint8_t method = h[1];
  std::uint64_t rest = UINT64_MAX;  // bytes of the archive from the marker on
  if (at_end) {
    rest = held;
  } else if (f.archive_sized) {
    const std::uint64_t offset = archive_offset_of(at);
    rest = offset < f.archive_size ? f.archive_size - offset : 0;
  }
  // The end marker ends the archive; where the size of the archive is not
  // known, the one in its place is taken as it is.
  if (method == 0) return rest == 2 || (rest == UINT64_MAX && !searching);
  if (method == 31) return f.level > 0 && (!searching || (held > 2 && h[2] == entry_marker));
  const EntryKind kind = entry_kind(method);
  if (kind == EntryKind::damaged || held < plausible_span) return false;
  if (method != 30 && get32(h + 15) > rest - 29) return false;
  return kind == EntryKind::skip || is_plain_name(h + 2);
}

int read_entry_header() {
  PipelineState& p = state.pipe;
  for (;;) {
    if (state.front.recovering && !recover_at_header()) return -1;
    std::uint8_t marker = 0;
    std::uint8_t method = 0;
    if (!next_header_byte(marker)) return -1;
    if (marker != entry_marker) return damaged();
    if (!next_header_byte(method)) return -1;
    if (method == 31 || method == 0) {
      state.front.resume_from = archive_offset_of(p.in_pos);
      return method;
    }
    if (p.in_pos + header_rest >= p.in_count && !reload_at_header()) return damaged();

    const EntryKind kind = entry_kind(method);
    if (kind == EntryKind::damaged) return damaged();
    if (kind == EntryKind::extract) {
      const std::uint8_t* at = p.in_buf + p.in_pos;
      EntryHeader& h = state.front.header;
      std::memcpy(h.name, at, sizeof h.name);
      h.compressed_size = get32(at + 13);
      h.date = get16(at + 17);
      h.time = get16(at + 19);
      h.crc = get16(at + 21);
      h.uncompressed_size = get32(at + 23);
      p.in_pos = static_cast<std::uint16_t>(p.in_pos + header_rest);
      p.ungarbled_to = p.in_pos;
      state.front.resume_from = archive_offset_of(p.in_pos) - header_rest - 1;
      return method;
    }
    if ((method == 20 || method == 21) && !show_description(method)) return damaged();
    state.front.resume_from = archive_offset_of(p.in_pos) - 1;
    skip_entry();
  }
}

}  // namespace unvok
