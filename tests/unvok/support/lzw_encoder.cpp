/*
 * Turns bytes into LZW codes and codes into a bit stream, in two separate steps. lzw_codes matches
 * strings greedily and chooses where clear codes go; lzw_pack sees no data and derives widths and
 * group padding from the code list and its options. lzw_encode gives both the same max_width, so
 * that they agree on when the table is full.
 */
#include "support/lzw_encoder.h"

#include <stdexcept>
#include <utility>

namespace vok_test {
namespace {

class BitWriter {
 public:
  void put(unsigned value, unsigned width) {
    for (unsigned i = 0; i < width; ++i) put_bit((value >> i) & 1);
  }
  void put_bit(unsigned bit) {
    if (count_ % 8 == 0) bytes_.push_back(0);
    bytes_.back() = static_cast<std::uint8_t>(bytes_.back() | (bit << (count_ % 8)));
    ++count_;
  }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
  std::size_t count_ = 0;
};

void check_max_width(unsigned max_width) {
  if (max_width < 9 || max_width > 13) throw std::invalid_argument("max_width must be 9 to 13");
}

}  // namespace

Bytes lzw_pack(const std::vector<unsigned>& codes, const LzwPackOptions& options) {
  check_max_width(options.max_width);
  const unsigned table_limit = 1u << options.max_width;
  BitWriter out;
  unsigned width = 9;
  unsigned in_group = 0;
  unsigned next = 257;
  bool have_prev = false;
  bool clear_pending = false;
  // At the widest width the limit equals table_limit, which next never passes, so the width stops
  // growing. Below that, 9 bits last until next reaches 512.
  auto limit_for = [&](unsigned w) { return w == options.max_width ? 1u << w : (1u << w) - 1; };
  unsigned grow_limit = limit_for(width);

  for (unsigned code : codes) {
    if (clear_pending || next > grow_limit) {
      // A clear code sent third in a 9-bit group leaves 5 codes, so 45 filler bits follow. They
      // are written only when another code comes; a final clear code gets none.
      const unsigned skipped = in_group == 8 ? 0 : (8 - in_group) * width;
      for (unsigned i = 0; i < skipped; ++i) out.put_bit((options.skip_filler >> (i % 8)) & 1);
      width = clear_pending ? 9 : width + 1;
      clear_pending = false;
      in_group = 0;
      grow_limit = limit_for(width);
    } else if (in_group == 8) {
      in_group = 0;
    }
    if (code >= (1u << width)) throw std::invalid_argument("code does not fit its width");
    out.put(code, width);
    ++in_group;

    if (code == lzw_clear) {
      clear_pending = true;
      next = 257;
      have_prev = false;
    } else {
      // The first code after the start or a clear has no predecessor to extend, so it adds no
      // entry.
      if (have_prev && next < table_limit) ++next;
      have_prev = true;
    }
  }
  return out.take();
}

std::vector<unsigned> lzw_codes(const Bytes& data, const LzwEncodeOptions& options) {
  check_max_width(options.max_width);
  const unsigned table_limit = 1u << options.max_width;
  // child[code * 256 + byte]: the entry of the string of code followed by byte; 0 for none.
  // Made once for the widest table and left all 0 by every call: a fuzz
  // target encodes thousands of files, and a fresh table is 4 MiB to clear.
  static std::vector<std::uint16_t> child(std::size_t{1} << 13 << 8, 0);
  std::vector<std::size_t> defined;  // indices of child in use, cleared at a reset
  std::vector<unsigned> codes;
  if (data.empty()) return codes;

  unsigned next = 257;
  std::size_t since_reset = 0;
  std::size_t since_full = 0;
  auto emit = [&](unsigned code) {
    codes.push_back(code);
    ++since_reset;
    // Runs before the new entry is made: at max_width 9 the 255th code brings next to 512, and the
    // 256th is the first one counted.
    if (next == table_limit) ++since_full;
  };
  auto reset = [&] {
    codes.push_back(lzw_clear);
    for (std::size_t index : defined) child[index] = 0;
    defined.clear();
    next = 257;
    since_reset = 0;
    since_full = 0;
  };

  unsigned current = data[0];
  for (std::size_t i = 1; i < data.size(); ++i) {
    const std::uint8_t byte = data[i];
    // Entries start at 257, so 0 can stand for none. The bytes 65, 65, 65 give the codes 65 and
    // 257.
    const std::uint16_t found = child[std::size_t{current} * 256 + byte];
    if (found != 0) {
      current = found;
      continue;
    }
    emit(current);
    if (next < table_limit) {
      const std::size_t index = std::size_t{current} * 256 + byte;
      child[index] = static_cast<std::uint16_t>(next++);
      defined.push_back(index);
    }
    current = byte;
    // current already holds the unmatched byte, so a clear code here loses nothing: that byte
    // begins the first string of the new table.
    if ((options.clear_every != 0 && since_reset == options.clear_every) ||
        (options.clear_when_full != 0 && since_full == options.clear_when_full))
      reset();
  }
  emit(current);
  for (std::size_t index : defined) child[index] = 0;
  return codes;
}

Bytes lzw_encode(const Bytes& data, const LzwEncodeOptions& options) {
  return lzw_pack(lzw_codes(data, options), LzwPackOptions{options.max_width, options.skip_filler});
}

}  // namespace vok_test
