#include "sl.h"

#include <algorithm>
#include <cstring>

#include "bitio_inline.h"
#include "huf1.h"
#include "huf2.h"
#include "state.h"

namespace unvok {

namespace {

constexpr unsigned window_mask = sl_window_size - 1;

// The copy-length symbols start here: symbol s copies s - 254 bytes.
constexpr unsigned first_copy_symbol = huf2_end_symbol + 1;
constexpr unsigned copy_length_bias = first_copy_symbol - sl_min_copy;

// The last window positions, 8134 to 8191, start as spaces: a copy at the
// start of an entry that reaches 1 to 58 bytes before it yields spaces.
constexpr unsigned initial_spaces = 58;
constexpr std::uint8_t space = 0x20;

// Copies length bytes from source to window position pos, one at a time
// where they overlap, so that a copy longer than its distance repeats the
// bytes it has just written. A source behind pos may run past the window's
// end into the spare bytes this copy has just filled; a source ahead of pos
// (only when pos is at most 4095, so the destination stays in the window)
// wraps from the window's end to its start.
inline void copy_in_window(std::uint8_t* window, unsigned pos, unsigned source,
                           unsigned length) {
  if (source < pos) {
    unsigned distance = pos - source;
    if (distance >= length) {
      std::memcpy(window + pos, window + source, length);
    } else {
      for (unsigned i = 0; i < length; ++i) window[pos + i] = window[source + i];
    }
  } else {
    for (unsigned i = 0; i < length; ++i) {
      window[pos + i] = window[source];
      source = (source + 1) & window_mask;
    }
  }
}

}  // namespace

void sl_init() {
  bitio_init();
  huf2_init();
  huf1_build();
  std::uint8_t* window = state.pipe.work_area;
  // What a damaged stream copies from further back is the same on every
  // run: zeros, not what the work area held before.
  std::memset(window, 0, sl_window_size - initial_spaces);
  std::memset(window + sl_window_size - initial_spaces, space, initial_spaces);
  state.sl.window_pos = 0;
  call(init_expander);
}

// Resumption. The pipeline calls sl_process once per load of input, with this
// entry's bytes of the load at in_buf[in_pos ..]. Between calls the decoder
// keeps the window and window_pos, the bit buffer with its unread bits, and
// the adaptive tree; nothing else. A call decodes whole symbols (a copy with
// its position counts as one) and stops only between symbols: after the end
// symbol, or when bitio has set stop. bitio sets stop once it has fetched a
// byte at or beyond the stop point, three bytes before the end of what
// in_buf holds when more input may follow; the symbol in progress is still
// finished from the bytes after it. The bytes never fetched (at most three)
// are then moved to the start of in_buf and counted in carry_count, so the
// next load is read in behind them and the next call fetches them first.
// The output is therefore the same for every division of the data into
// loads. When the entry's data runs out, a fetch reads eight zero bits and
// sets stop, so decoding ends after the symbol in progress. After the end
// symbol the rest of the chunk counts as used; should the pipeline call
// again for the same entry, decoding goes on with the bits after it.
// Within a call the decoder hands mid_buf to the expander whenever a block
// of the window does not fit, and keeps window_pos across that call.
void sl_process() {
  if (state.pipe.compressed_left == 0) return;
  bitio_start();
  std::uint8_t* window = state.pipe.work_area;
  unsigned pos = state.sl.window_pos;
  while (!state.bitio.stop) {
    unsigned symbol = huf2_decode();
    if (symbol < huf2_end_symbol) {
      window[pos] = static_cast<std::uint8_t>(symbol);
      if (++pos == sl_window_size) {
        sl_flush(sl_window_size);
        pos = 0;
      }
    } else if (symbol == huf2_end_symbol) {
      break;
    } else {
      unsigned length = symbol - copy_length_bias;
      unsigned position = huf1_decode();
      unsigned source = (pos - position - 1) & window_mask;
      copy_in_window(window, pos, source, length);
      pos += length;
      if (pos >= sl_window_size) {
        sl_flush(sl_window_size);
        pos -= sl_window_size;
        std::memcpy(window, window + sl_window_size, pos);
      }
    }
  }
  state.sl.window_pos = static_cast<std::uint16_t>(pos);
  bitio_keep();
}

void sl_finish() {
  if (state.sl.window_pos != 0) sl_flush(state.sl.window_pos);
  call(process_expander);
  call(finish_expander);
}

void sl_flush(unsigned count) {
  PipelineState& p = state.pipe;
  const std::uint8_t* window = p.work_area;
  unsigned done = 0;
  for (;;) {
    unsigned room = static_cast<unsigned>(p.mid_capacity - p.mid_count);
    unsigned piece = std::min(room, count - done);
    std::memcpy(p.mid_buf + p.mid_count, window + done, piece);
    p.mid_count = static_cast<std::uint16_t>(p.mid_count + piece);
    done += piece;
    if (done == count) return;
    call(process_expander);
  }
}

}  // namespace unvok
