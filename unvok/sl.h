// The method-10 decoder's stage routines (module sl): the sliding window and
// the copying.
//
// The window is the first 8192 bytes of the work area, followed by 58 spare
// bytes that take the part of a copy running past the window's end. Output
// byte k of an entry is written at window position k mod 8192, and the window
// goes to mid_buf in whole blocks of 8192 bytes. Copies are 3 to 59 bytes
// long and reach 1 to 4096 bytes back, so the window is twice the reach and a
// copy's destination never needs a wrap test.
#pragma once

#include <cstdint>

namespace unvok {

inline constexpr unsigned sl_window_size = 8192;
inline constexpr unsigned sl_spare_size = 58;        // behind the window: the longest copy minus one
inline constexpr unsigned sl_min_copy = 3;

struct SlState {
  // sliding window (its bytes are in the work area)
  std::uint16_t window_pos;   // where the next output byte goes, 0 to 8191 between symbols
};

// Stage routines of method 10 (decoder init, process and finish).
void sl_init();
void sl_process();
void sl_finish();

// Copies window bytes 0 .. count - 1 into mid_buf, handing mid_buf on to the
// expander whenever it fills and more remains.
void sl_flush(unsigned count);

}  // namespace unvok
