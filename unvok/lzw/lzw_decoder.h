// The LZW decoder of methods 8 and 9.
//
// The code stream holds variable-width codes packed least significant bit
// first, 9 bits wide at first and after every clear code (256), growing by one
// bit whenever the string table outgrows the width, up to a maximum width of
// 9 to 13 bits. Codes come in groups of eight of one width; a width change or
// a clear code passes over the rest of the current group. Method 8 data begins
// with a byte giving the maximum width, method 9 always uses 13 bits.
//
// The string table lives in the work area as three parallel arrays indexed by
// code (suffix bytes, string lengths, prefix codes). Decoded strings go into
// the decoder's own history of recent output: every entry is the previous
// string followed by one byte, so its string stands in the history where the
// previous string was written, and a string is copied from its code's place,
// one of the places where it was written. A string whose place has left the
// history is written backward along the prefix chain instead. The new bytes move on into the
// intermediate buffer, which is handed to the expander before a string would
// not fit, exactly as if the strings were written there directly.
#pragma once

#include <cstddef>
#include <cstdint>

#include "handoff/handoff.h"

namespace unvok {

class LzwDecoder {
 public:
  // Work-area bytes the string table takes: 8192 suffix bytes, 8192 16-bit
  // lengths, 8192 16-bit prefix codes.
  static constexpr std::size_t table_bytes = 5 * 8192;

  // The prefix of the single-byte entries and prev_code after a table reset.
  // Any prefix value with the top bit set counts as none.
  static constexpr unsigned no_code = 0xFFFF;

  // Bytes of recent output the decoder keeps to copy strings from: at least
  // history_kept bytes after each slide, at most history_bytes.
  static constexpr std::size_t history_bytes = 512 * 1024;
  static constexpr std::size_t history_kept = 128 * 1024;

  // The group reader moves a code's place to the copy it has just written
  // only when the place is more than this many bytes back: a read of bytes
  // stored just before waits for those stores to finish, while bytes a few
  // thousand back are read from the cache at once. Below history_kept, so
  // that a code used at least once in every history_kept - recopy_distance
  // bytes keeps a place through every slide.
  static constexpr std::uint32_t recopy_distance = 4096;

  // The place of a code whose string is not in the history.
  static constexpr std::uint32_t nowhere = 0xFFFFFFFF;

  // Leaves the places and the history as they are: begin_entry sets every
  // place that is read before it is written, and no history byte is output
  // before it is written.
  LzwDecoder() {}

  // Starts an entry: max_code_bits is 13 for method 9 and 0 for method 8
  // (whose first data byte gives it). The table goes into work_area, which
  // must hold table_bytes and stays in use until the entry is finished; the
  // entries above 256 keep what the area held until each is defined.
  void begin_entry(std::uint8_t* work_area, unsigned max_code_bits);

  // Decodes all of the chunk's bytes into mid, handing mid to next whenever a
  // string would not fit. Bytes after the last complete code are kept inside
  // the decoder; the chunk is never kept over a refill.
  void decode(const Chunk& in, MidBuffer& mid, Expander& next);

  // Hands on what mid still holds. The errors met stay readable below.
  void finish(MidBuffer& mid, Expander& next);

  // A code beyond the table was met.
  bool bad_code() const { return state_.bad_code; }
  // The maximum width was outside 9 to 13: the entry's data was passed over.
  bool bad_width() const { return state_.bad_width; }

 private:
  friend struct LzwCall;

  // Where the next decode call picks up the code stream.
  enum class Resume : std::uint8_t {
    next_code,    // before the next code: group end, width change and clear checks
    in_code,      // those checks are done; the code's bits are being gathered
    in_skip,      // passing over the rest of a group after a width change or clear
    ignore_rest,  // the maximum width is unusable: the entry's data is passed over
  };

  // Everything kept from one decode call to the next. A call copies it into
  // locals on entry and back before it hands mid on and when it returns.
  struct State {
    // code widths
    unsigned max_width;   // largest code width of the stream, 9 to 13
    unsigned width;       // width of the codes being read, 9 to max_width;
                          // 0 before the stream has started
    unsigned grow_limit;  // the width grows once next_code exceeds this, at most 8192

    // string table
    unsigned next_code;       // next free table entry, 257 to 8192; 257 after every reset
    unsigned prev_code;       // the previous code; no_code after a reset
    unsigned table_limit;     // entries are added only below this: 2 to the power max_width
    std::uint8_t prev_first;  // first byte of the string of prev_code
    std::uint8_t last_first;  // first byte of the string that was output last

    // groups
    unsigned codes_in_group;  // codes read so far in the current group, 0 to 8
    bool clear_pending;       // a clear code was read; the next read restarts at 9 bits

    // bit reader
    std::uint32_t bits;   // bits of consumed bytes not used yet, lowest first
    unsigned bit_count;   // their number, below 8 + width: the leftover bits of the
                          // last byte, or the start of a code that straddles two loads
    unsigned skip_bytes;  // whole bytes of a group skip still to pass over, at most 12
    Resume resume;        // where the next call continues

    // history
    std::uint32_t written;  // history bytes in use, below history_bytes; the next string goes here
    std::uint32_t moved;    // history bytes before this offset are in mid already, at most written
    std::uint32_t prev_place;  // history offset of the string of prev_code, or nowhere

    // errors
    bool bad_width;  // the maximum width is outside 9 to 13
    bool bad_code;   // a code beyond the table was met
  };

  std::uint8_t* table_area_ = nullptr;  // the work area given to begin_entry
  unsigned max_code_bits_ = 0;          // 13 for method 9, 0 for method 8
  State state_{};

  // Where each code's string was last written in the history, or nowhere;
  // entries at and above next_code are not read.
  std::uint32_t place_[8192];
  // The history; the bytes after `written` are scratch for copies that run
  // over a string's end.
  std::uint8_t history_[history_bytes + 16];
};

}  // namespace unvok
