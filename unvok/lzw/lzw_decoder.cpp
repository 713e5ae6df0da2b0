#include "lzw/lzw_decoder.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace unvok {

namespace {

constexpr unsigned initial_width = 9;
constexpr unsigned smallest_max_width = 9;
constexpr unsigned largest_max_width = 13;
constexpr unsigned clear_code = 256;
constexpr unsigned first_free_code = 257;
constexpr unsigned table_entries = 8192;
constexpr unsigned group_codes = 8;

// The three columns of the string table in the work area: 8192 suffix bytes,
// then 8192 16-bit lengths, then 8192 16-bit prefix codes.
struct Table {
  std::uint8_t* suffix;
  std::uint16_t* length;
  std::uint16_t* prefix;
};

Table table_in(std::uint8_t* area) {
  return {area, reinterpret_cast<std::uint16_t*>(area + table_entries),
          reinterpret_cast<std::uint16_t*>(area + 3 * table_entries)};
}

void set_single_byte_entries(const Table& t) {
  for (unsigned code = 0; code < 256; ++code) {
    t.suffix[code] = static_cast<std::uint8_t>(code);
    t.length[code] = 1;
    t.prefix[code] = LzwDecoder::no_code;
  }
}

unsigned grow_limit_for(unsigned width, unsigned max_width) {
  return width == max_width ? 1u << width : (1u << width) - 1;
}

// The eight bytes at p as a number, the first byte lowest.
std::uint64_t load_le64(const std::uint8_t* p) {
  std::uint64_t v;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, 8);
  } else {
    v = 0;
    for (unsigned i = 8; i-- > 0;) v = v << 8 | p[i];
  }
  return v;
}

// The eight codes of the group of Width bytes at g. Two 8-byte loads cover
// it, the first and the last eight bytes of the group: each code lies wholly
// inside one of them, so every code is one shift and one mask, and nothing
// past the group is read.
template <unsigned Width>
void read_group(const std::uint8_t* g, unsigned* codes) {
  static_assert(Width >= 9 && Width <= 13);
  const std::uint64_t low = load_le64(g);
  const std::uint64_t high = load_le64(g + Width - 8);
  constexpr unsigned high_first_bit = 8 * (Width - 8);
  constexpr std::uint64_t mask = (1u << Width) - 1;
  // The first code that does not end inside `low` begins inside `high`.
  static_assert(64 / Width * Width >= high_first_bit);
  [&]<unsigned... I>(std::integer_sequence<unsigned, I...>) {
    ((codes[I] = static_cast<unsigned>(
          I * Width + Width <= 64 ? (low >> (I * Width % 64)) & mask
                                  : (high >> ((I * Width - high_first_bit) % 64)) & mask)),
     ...);
  }(std::make_integer_sequence<unsigned, group_codes>{});
}

void read_group(unsigned width, const std::uint8_t* g, unsigned* codes) {
  switch (width) {
    case 9: return read_group<9>(g, codes);
    case 10: return read_group<10>(g, codes);
    case 11: return read_group<11>(g, codes);
    case 12: return read_group<12>(g, codes);
    default: return read_group<13>(g, codes);
  }
}

}  // namespace

// One decode call: the decoder's state copied into the call, the table
// columns, the places, the history and mid's fields. mid_count counts the
// history bytes not yet moved into mid as if they were there. The copy goes
// back to the decoder, and those bytes into mid, before mid is handed on and at
// the end of the call; it is taken again after the hand-over.
struct LzwCall {
  LzwDecoder& decoder;
  MidBuffer& mid_buffer;
  Expander& next;
  LzwDecoder::State s;
  Table t;
  std::uint32_t* const place;
  std::uint8_t* const history;
  std::uint8_t* mid;
  unsigned mid_count;
  unsigned mid_capacity;
  unsigned prev_length;  // length of the string of prev_code

  LzwCall(LzwDecoder& d, MidBuffer& m, Expander& e)
      : decoder(d),
        mid_buffer(m),
        next(e),
        s(d.state_),
        t(table_in(d.table_area_)),
        place(d.place_),
        history(d.history_),
        mid(m.data),
        mid_count(m.count),
        mid_capacity(m.capacity),
        prev_length(has_prev() ? t.length[s.prev_code] : 0) {}

  // Copies the history bytes not yet in mid into it.
  void move_to_mid() {
    const unsigned pending = s.written - s.moved;
    std::memcpy(mid + mid_count - pending, history + s.moved, pending);
    s.moved = s.written;
  }

  void restore() {
    move_to_mid();
    decoder.state_ = s;
    mid_buffer.count = static_cast<std::uint16_t>(mid_count);
  }

  void load() {
    s = decoder.state_;
    mid_count = mid_buffer.count;
  }

  bool has_prev() const { return (s.prev_code & 0x8000) == 0; }

  void reset_table() {
    set_single_byte_entries(t);
    s.next_code = first_free_code;
    s.prev_code = LzwDecoder::no_code;
    prev_length = 0;
  }

  // Hands mid to the expander, which empties it.
  [[gnu::noinline]] void empty_mid() {
    restore();
    next.expand(mid_buffer);
    load();
  }

  // Moves the last history_kept bytes of the history to its start, once
  // the bytes before them are in mid. Places that fall off become nowhere.
  [[gnu::noinline]] void slide() {
    move_to_mid();
    constexpr std::uint32_t kept = LzwDecoder::history_kept;
    const std::uint32_t shift = s.written - kept;
    std::memmove(history, history + shift, kept);
    // Offsets before the shift wrap around to large values, and so does nowhere.
    auto moved_place = [shift](std::uint32_t at) {
      return at - shift < kept ? at - shift : LzwDecoder::nowhere;
    };
    // The entry being defined by the code now being written holds a place
    // already (that of the previous string), though next_code does not count
    // it yet.
    const unsigned placed = std::min(s.next_code + 1, table_entries);
    for (unsigned code = 0; code < placed; ++code) place[code] = moved_place(place[code]);
    s.prev_place = moved_place(s.prev_place);
    s.written = kept;
    s.moved = kept;
  }

  // Room for a string of length bytes in mid and in the history.
  [[gnu::noinline]] void make_room(unsigned length) {
    if (mid_count + length + 1 >= mid_capacity) empty_mid();
    if (s.written + length > LzwDecoder::history_bytes) slide();
  }

  // The history offset up to which strings can be written before mid must be
  // handed on or the history must slide: a string of L bytes at `written`
  // fits when written + L is at most this (mid then keeps one byte spare).
  std::uint32_t write_end() const {
    const unsigned mid_room = mid_count + 2 <= mid_capacity ? mid_capacity - 2 - mid_count : 0;
    return std::min<std::uint32_t>(LzwDecoder::history_bytes, s.written + mid_room);
  }

  // Writes the string of code (length bytes) after the history's last byte,
  // making room first: copied from the code's place if it has one, else last
  // byte first along the prefix chain. Returns its first byte and sets `at`
  // to the string's place, which becomes the code's. Entry k holds at most
  // k - 255 bytes, so no string is longer than 7936 bytes, well below
  // mid_capacity and the history's size.
  std::uint8_t output(unsigned code, unsigned length, std::uint32_t& at) {
    if (s.written + length > write_end()) make_room(length);
    at = s.written;
    std::uint8_t* const to = history + at;
    const std::uint32_t from = place[code];
    place[code] = at;
    std::uint8_t first;
    if (from != LzwDecoder::nowhere) {
      // The source runs past `to` only for the entry being defined by this
      // very step, whose last byte is its own first: a byte-wise copy forward
      // reads every byte after it was written. 16-byte pieces, each read
      // before it is stored, do so too when the source starts at least 16
      // bytes back, and give the right bytes of any string that ends before
      // `to`. They run over the string's end into the scratch bytes.
      const std::uint8_t* src = history + from;
      first = src[0];
      const unsigned back = at - from;
      if (back >= 16 || length <= back) {
        copy_pieces(to, src, length);
      } else {
        for (unsigned i = 0; i < length; ++i) to[i] = src[i];
      }
    } else {
      std::uint8_t* p = to + length;
      for (unsigned left = length; left > 1; --left) {
        *--p = t.suffix[code];
        code = t.prefix[code];
      }
      first = static_cast<std::uint8_t>(code);
      *--p = first;
    }
    s.written += length;
    mid_count += length;
    return first;
  }

  // Copies a string of length bytes that ends at or before `to`, or that
  // starts at least 16 bytes before it, in 16-byte pieces, each read before
  // it is stored; the last one runs over the string's end. Most strings take
  // one piece.
  [[gnu::always_inline]] static void copy_pieces(std::uint8_t* to, const std::uint8_t* src,
                                                 unsigned length) {
    std::uint8_t piece[16];
    std::memcpy(piece, src, 16);
    std::memcpy(to, piece, 16);
    if (length > 16) [[unlikely]] {
      for (unsigned done = 16; done < length; done += 16) {
        std::memcpy(piece, src + done, 16);
        std::memcpy(to + done, piece, 16);
      }
    }
  }

  // Defines entry next_code as the string of prev_code followed by last; it
  // stands in the history where that string was written.
  void define_next(std::uint8_t last) {
    t.suffix[s.next_code] = last;
    t.length[s.next_code] = static_cast<std::uint16_t>(prev_length + 1);
    t.prefix[s.next_code] = static_cast<std::uint16_t>(s.prev_code);
    place[s.next_code] = s.prev_place;
  }

  void add_entry(std::uint8_t last) {
    define_next(last);
    ++s.next_code;
  }

  // A defined code: its string is output and becomes the previous one; with
  // adding, it completes the next entry.
  void decode_defined(unsigned code, bool adding) {
    const unsigned length = t.length[code];
    std::uint32_t at;
    const std::uint8_t first = output(code, length, at);
    if (adding) add_entry(first);
    s.prev_place = at;
    s.prev_code = code;
    prev_length = length;
    s.prev_first = first;
    s.last_first = first;
  }

  // Any code, under every rule of the code stream.
  [[gnu::noinline]] void interpret(unsigned code) {
    if (code == clear_code) {
      s.clear_pending = true;
      reset_table();
      return;
    }
    if (code >= s.next_code) {
      if (code == s.next_code && has_prev()) {
        // The string being defined by this very step: the string of prev_code
        // followed by its own first byte. code == next_code < 2^width, so the
        // entry lies inside the table.
        define_next(s.prev_first);
      } else {
        s.bad_code = true;
        if (has_prev() && s.next_code < s.table_limit) {
          // Nothing is output for this code: the entry's string stands nowhere.
          add_entry(s.last_first);
          place[s.next_code - 1] = LzwDecoder::nowhere;
        }
        s.prev_place = LzwDecoder::nowhere;
        s.prev_code = 0;
        prev_length = 1;
        s.prev_first = 0;
        return;
      }
    }
    decode_defined(code, has_prev() && s.next_code < s.table_limit);
  }

  // Decodes whole groups straight from the chunk, as long as the chunk holds
  // the group and none of the checks before a code can act inside the group:
  // with Adding, next_code + 8 is at most 2 to the power width, so every code
  // may add its entry and the width cannot grow before the group is over;
  // without it the table is full (and the width is the largest, so every
  // code is below next_code). Each group starts and ends on a byte boundary
  // with no bits kept.
  //
  // A code whose string has a place, fits where it is to be written and (with
  // Adding) is defined and follows a previous code is copied here, with the
  // fields it changes kept in locals: bytes stored into the history or the
  // table could alias any field reached through `this`. Every other code
  // (the clear code, whose place is always nowhere, a code beyond the table,
  // the entry being defined, a string that must wait for mid to be handed on
  // or the history to slide) goes to interpret with the fields put back, and
  // they are taken again after it. A clear code stops the reader; its group
  // counts as read in full, since the rest of it is passed over.
  template <bool Adding>
  const std::uint8_t* decode_groups(const std::uint8_t* pos, const std::uint8_t* const end) {
    const unsigned width = s.width;
    const unsigned last_group_start = Adding ? (1u << width) - group_codes : s.table_limit;
    std::uint8_t* const hist = history;
    std::uint32_t* const places = place;
    const Table tab = t;
    constexpr unsigned none = LzwDecoder::no_code;

    std::uint32_t w;      // s.written
    std::uint32_t w_end;  // write_end()
    unsigned next_code;   // s.next_code
    // With Adding, the previous code's fields; without, only the last code
    // copied here, from which they follow when they are put back.
    unsigned prev_code;        // s.prev_code; none when no code was copied here
    unsigned prev_len;         // prev_length
    std::uint32_t prev_place;  // s.prev_place
    bool copied;               // with Adding, a code was copied here
    auto take = [&] {
      w = s.written;
      w_end = write_end();
      next_code = s.next_code;
      prev_code = Adding ? s.prev_code : none;
      prev_len = prev_length;
      prev_place = s.prev_place;
      copied = false;
    };
    auto put = [&] {
      mid_count += w - s.written;
      s.written = w;
      s.next_code = next_code;
      if (Adding ? !copied : prev_code == none) return;
      if (!Adding) {
        // The last code copied wrote the bytes just before w.
        prev_len = tab.length[prev_code];
        prev_place = w - prev_len;
      }
      s.prev_code = prev_code;
      prev_length = prev_len;
      s.prev_place = prev_place;
      s.prev_first = hist[prev_place];
      s.last_first = s.prev_first;
    };

    take();
    while (end - pos >= static_cast<std::ptrdiff_t>(width)) {
      if (Adding ? next_code > last_group_start : next_code != last_group_start) break;
      unsigned codes[group_codes];
      read_group(width, pos, codes);
      pos += width;
      s.codes_in_group = group_codes;
      for (unsigned i = 0; i < group_codes; ++i) {
        const unsigned code = codes[i];
        const std::uint32_t from = places[code];
        const unsigned len = tab.length[code];
        if ((Adding && (code >= next_code || (prev_code & 0x8000) != 0)) ||
            from == LzwDecoder::nowhere || w + len > w_end) [[unlikely]] {
          put();
          interpret(code);
          take();
          if (s.clear_pending) return pos;
          continue;
        }
        // The string ends before w: the pieces read only bytes written before.
        copy_pieces(hist + w, hist + from, len);
        places[code] = w - from > LzwDecoder::recopy_distance ? w : from;
        if (Adding) {
          const unsigned length = prev_len + 1;
          tab.suffix[next_code] = hist[from];
          tab.length[next_code] = static_cast<std::uint16_t>(length);
          tab.prefix[next_code] = static_cast<std::uint16_t>(prev_code);
          places[next_code] = prev_place;
          ++next_code;
          prev_len = len;
          prev_place = w;
          copied = true;
        }
        prev_code = code;
        w += len;
      }
    }
    put();
    return pos;
  }

  const std::uint8_t* decode_groups(const std::uint8_t* pos, const std::uint8_t* end) {
    if (s.next_code == s.table_limit) return decode_groups<false>(pos, end);
    return decode_groups<true>(pos, end);
  }

  // The checks made before every code: passing over the rest of the group and
  // changing the width after a clear code or once the table has outgrown the
  // width, or starting the next group when eight codes have been read.
  void before_code() {
    using Resume = LzwDecoder::Resume;
    if (s.clear_pending || s.next_code > s.grow_limit) {
      unsigned skip =
          s.codes_in_group >= group_codes ? 0 : (group_codes - s.codes_in_group) * s.width;
      const unsigned kept = std::min(skip, s.bit_count);
      s.bits >>= kept;
      s.bit_count -= kept;
      skip -= kept;
      s.skip_bytes = skip / 8;
      s.width = s.clear_pending ? initial_width : s.width + 1;
      s.clear_pending = false;
      s.codes_in_group = 0;
      s.grow_limit = grow_limit_for(s.width, s.max_width);
      s.resume = s.skip_bytes != 0 ? Resume::in_skip : Resume::in_code;
      return;
    }
    if (s.codes_in_group == group_codes) s.codes_in_group = 0;
    s.resume = Resume::in_code;
  }

  // The first byte of an entry's data: the maximum width (method 8), or the
  // fixed width of method 9. Returns the position after what was consumed.
  const std::uint8_t* start_stream(const std::uint8_t* pos) {
    using Resume = LzwDecoder::Resume;
    unsigned max_width = decoder.max_code_bits_;
    if (max_width == 0) max_width = *pos++;
    if (max_width < smallest_max_width || max_width > largest_max_width) {
      s.bad_width = true;
      s.resume = Resume::ignore_rest;
      return pos;
    }
    s.max_width = max_width;
    s.table_limit = 1u << max_width;
    s.width = initial_width;
    s.grow_limit = grow_limit_for(initial_width, max_width);
    s.codes_in_group = 0;
    s.clear_pending = false;
    s.bits = 0;
    s.bit_count = 0;
    s.skip_bytes = 0;
    s.resume = Resume::in_code;
    return pos;
  }

  // The body of decode; see there.
  void run(const std::uint8_t* pos, const std::uint8_t* const end) {
    using Resume = LzwDecoder::Resume;
    if (s.width == 0) {
      pos = start_stream(pos);
      if (s.resume == Resume::ignore_rest) return;
    }
    for (;;) {
      if (s.resume == Resume::next_code) before_code();
      if (s.resume == Resume::in_skip) {
        const std::size_t passed =
            std::min<std::size_t>(s.skip_bytes, static_cast<std::size_t>(end - pos));
        pos += passed;
        s.skip_bytes -= static_cast<unsigned>(passed);
        if (s.skip_bytes != 0) return;
        s.resume = Resume::in_code;
      }
      if (s.codes_in_group == 0 && s.bit_count == 0) {
        const std::uint8_t* after = decode_groups(pos, end);
        if (after != pos) {
          pos = after;
          s.resume = Resume::next_code;
          continue;
        }
      }
      const unsigned width = s.width;
      while (s.bit_count < width && pos != end) {
        s.bits |= static_cast<std::uint32_t>(*pos++) << s.bit_count;
        s.bit_count += 8;
      }
      if (s.bit_count < width) return;
      const unsigned code = s.bits & ((1u << width) - 1);
      s.bits >>= width;
      s.bit_count -= width;
      ++s.codes_in_group;
      s.resume = Resume::next_code;
      interpret(code);
    }
  }
};

void LzwDecoder::begin_entry(std::uint8_t* work_area, unsigned max_code_bits) {
  table_area_ = work_area;
  max_code_bits_ = max_code_bits;
  state_ = State{};
  state_.width = 0;
  state_.resume = Resume::next_code;
  set_single_byte_entries(table_in(work_area));
  state_.next_code = first_free_code;
  state_.prev_code = no_code;
  state_.prev_place = nowhere;
  // The single bytes have no place until they are first written; the clear
  // code never has one, so the group reader always hands it to interpret.
  std::fill(place_, place_ + 256, nowhere);
  place_[clear_code] = nowhere;
}

// Resumption. The pipeline hands the decoder an entry's compressed bytes in
// loads of any size, and every call takes its whole chunk. Everything that
// must survive the end of a chunk is in State; the table itself stays in the
// work area and the decoded bytes not yet handed on stay in mid.
//
// A call begins by starting the stream if width is 0 (the maximum width is
// the first byte of a method-8 entry), then continues where `resume` says:
//
//   next_code    the last code has been interpreted; the checks before the
//                next code (clear code seen, table outgrown the width, group
//                of eight complete) are still to be made.
//   in_skip      those checks started a group skip: the leftover bits of the
//                current byte have been dropped and skip_bytes whole bytes of
//                the group are still to be passed over. The new width and the
//                new group's count are already in place.
//   in_code      the checks are done; bit_count bits of the next code (or
//                only the leftover bits of the last byte) are in `bits`.
//   ignore_rest  the maximum width was bad: every byte is passed over.
//
// Whenever a code is to be read at a group's start with no bits kept, and the
// chunk still holds the whole group and one byte more, the group reader takes
// eight codes straight from the chunk. It never stops inside a group, so the
// places above are the only ones where a call can end: the general reader,
// one byte at a time, takes over near the end of every chunk. Bytes after the
// last complete code are kept as a partial code and dropped at the finish.
void LzwDecoder::decode(const Chunk& in, MidBuffer& mid, Expander& next) {
  const std::uint8_t* pos = in.buffer + in.begin;
  const std::uint8_t* const end = in.buffer + in.end;
  if (pos == end || state_.resume == Resume::ignore_rest) return;
  LzwCall call(*this, mid, next);
  call.run(pos, end);
  call.restore();
}

void LzwDecoder::finish(MidBuffer& mid, Expander& next) {
  if (mid.count != 0) next.expand(mid);
}

}  // namespace unvok
