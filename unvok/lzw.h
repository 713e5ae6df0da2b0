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
// code (suffix bytes, string lengths, prefix codes). Decoded strings are
// written backward straight into mid_buf along the prefix chain, and mid_buf is
// handed to the expander process before a string would not fit.
#pragma once

#include <cstdint>

namespace unvok {

// Where the next lzw_process call picks up the code stream.
enum class LzwResume : std::uint8_t {
  next_code,     // before the next code: group end, width change and clear checks
  in_code,       // those checks are done; the code's bits are being gathered
  in_skip,       // passing over the rest of a group after a width change or clear
  ignore_rest,   // the maximum width is unusable: the entry's data is passed over
};

struct LzwState {
  // code widths
  std::uint16_t max_width;        // largest code width of the stream, 9 to 13
  std::uint16_t width;            // width of the codes being read; 0 before the stream has started
  std::uint16_t grow_limit;       // the width grows once next_code exceeds this

  // string table
  std::uint16_t next_code;        // next free table entry; 257 after every reset
  std::uint16_t prev_code;        // the previous code; lzw_no_code after a reset
  std::uint16_t table_limit;      // entries are added only below this: 2 to the power max_width
  std::uint8_t prev_first;        // first byte of the string of prev_code
  std::uint8_t last_first;        // first byte of the string that was output last

  // groups
  std::uint16_t codes_in_group;   // codes read so far in the current group
  bool clear_pending;             // a clear code was read; the next read restarts at 9 bits

  // bit reader
  std::uint32_t bits;             // bits of consumed bytes not used yet, lowest first
  std::uint16_t bit_count;        // their number: the leftover bits of the last byte, or
                                  // the start of a code that straddles two loads
  std::uint16_t skip_bytes;       // whole bytes of a group skip still to pass over
  LzwResume resume;               // where the next call continues

  // errors, reported by lzw_finish
  bool bad_width;                 // the maximum width is outside 9 to 13
  bool bad_code;                  // a code beyond the table was met
};

// The prefix of the single-byte entries and prev_code after a table reset.
// Any prefix value with the top bit set counts as none.
inline constexpr std::uint16_t lzw_no_code = 0xFFFF;

// Decoder init of methods 8 and 9: clears the errors, marks the stream as not
// started, resets the table and calls the expander init.
void lzw_init();

// Makes next_code 257, prev_code none and entries 0 to 255 the single bytes.
// Higher entries are left as they are; each is defined again before use.
void lzw_reset_table();

// Decoder process: decodes the whole chunk in_buf[in_pos .. in_pos + n),
// n = min(in_count - in_pos, compressed_left), into mid_buf.
void lzw_process();

// Decoder finish: hands on what mid_buf still holds, reports the errors met
// and calls the expander finish.
void lzw_finish();

}  // namespace unvok
