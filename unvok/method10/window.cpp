#include "method10/window.h"

#include <algorithm>
#include <cstring>

namespace unvok {

namespace {

constexpr unsigned window_size = Method10Decoder::window_size;
constexpr unsigned window_mask = window_size - 1;

// The copy-length symbols start here: symbol s copies s - 254 bytes.
constexpr unsigned first_copy_symbol = AdaptiveCode::end_symbol + 1;
constexpr unsigned copy_length_bias = first_copy_symbol - Method10Decoder::min_copy;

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
inline void copy_in_window(std::uint8_t* window, unsigned pos, unsigned source, unsigned length) {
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

void Method10Decoder::begin_entry(std::uint8_t* work_area) {
  bits_.begin_entry();
  symbols_.init();
  positions_.build();
  window_ = work_area;
  // What a damaged stream copies from further back is the same on every
  // run: zeros, not what the work area held before.
  std::memset(window_, 0, window_size - initial_spaces);
  std::memset(window_ + window_size - initial_spaces, space, initial_spaces);
  window_pos_ = 0;
}

// Resumption. The pipeline calls decode once per load of input with this
// entry's bytes of the load. Between calls the decoder keeps the window and
// window_pos, the bit buffer with its unread bits, and the adaptive tree;
// nothing else. A call decodes whole symbols (a copy with its position counts
// as one) and stops only between symbols: after the end symbol, or when the
// bit input has stopped. It stops once it has fetched a byte at or beyond the
// stop point, three bytes before the end of what the buffer holds when more
// input may follow; the symbol in progress is still finished from the bytes
// after it. The bytes never fetched (at most three) are kept over the refill,
// so the next load is read in behind them and the next call fetches them
// first. The output is therefore the same for every division of the data into
// loads. When the entry's data runs out, a fetch reads eight zero bits and
// stops, so decoding ends after the symbol in progress. After the end symbol
// the rest of the chunk counts as used; should the pipeline call again for
// the same entry, decoding goes on with the bits after it.
//
// The bit input and the window position are copied into locals for the call
// and put back before each hand-over of a window block and at the end.
std::uint16_t Method10Decoder::decode(const Chunk& in, MidBuffer& mid, Expander& next) {
  if (in.data_ends && in.begin == in.end) return in.held;
  std::uint8_t* const window = window_;
  BitInput bits = bits_;
  bits.start(in);
  unsigned pos = window_pos_;
  auto hand_on_block = [&] {
    bits_ = bits;
    window_pos_ = pos;
    flush(window_size, mid, next);
    bits = bits_;
  };
  while (!bits.stopped()) {
    const unsigned symbol = symbols_.decode(bits);
    if (symbol < AdaptiveCode::end_symbol) {
      window[pos] = static_cast<std::uint8_t>(symbol);
      if (++pos == window_size) {
        hand_on_block();
        pos = 0;
      }
    } else if (symbol == AdaptiveCode::end_symbol) {
      break;
    } else {
      const unsigned length = symbol - copy_length_bias;
      const unsigned position = positions_.decode(bits);
      const unsigned source = (pos - position - 1) & window_mask;
      copy_in_window(window, pos, source, length);
      pos += length;
      if (pos >= window_size) {
        hand_on_block();
        pos -= window_size;
        std::memcpy(window, window + window_size, pos);
      }
    }
  }
  bits_ = bits;
  window_pos_ = pos;
  return bits.kept_from(in);
}

void Method10Decoder::finish(MidBuffer& mid, Expander& next) {
  if (window_pos_ != 0) flush(window_pos_, mid, next);
  next.expand(mid);
}

// Copies window bytes 0 .. count - 1 into mid, handing mid on to the
// expander whenever it fills and more remains.
void Method10Decoder::flush(unsigned count, MidBuffer& mid, Expander& next) {
  unsigned done = 0;
  for (;;) {
    const unsigned room = static_cast<unsigned>(mid.capacity - mid.count);
    const unsigned piece = std::min(room, count - done);
    std::memcpy(mid.data + mid.count, window_ + done, piece);
    mid.count = static_cast<std::uint16_t>(mid.count + piece);
    done += piece;
    if (done == count) return;
    next.expand(mid);
  }
}

}  // namespace unvok
