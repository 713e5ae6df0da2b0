// Test-side writer of the LZW code stream of methods 8 and 9.
//
// lzw_pack lays out any list of codes the way the extractor reads them: least
// significant bit first, 9 bits wide at first and after every clear code, one
// bit wider once the reader's table outgrows the width, in groups of eight
// codes of one width, with the rest of a group passed over after a clear code
// or before a width change. It follows the reader's count of table entries
// code by code, so crafted streams (invalid codes, codes beyond the table,
// clear codes anywhere) come out exactly as a reader will see them.
//
// lzw_encode is a plain LZW compressor on top of it that can put clear codes
// at chosen places, which the compress utility never does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

inline constexpr unsigned lzw_clear = 256;

struct LzwPackOptions {
  unsigned max_width = 13;          // 9 to 13
  std::uint8_t skip_filler = 0x00;  // the bits of the passed-over rest of a group
};

// The code stream of the codes, its last byte filled up with zero bits.
Bytes lzw_pack(const std::vector<unsigned>& codes, const LzwPackOptions& options = {});

struct LzwEncodeOptions {
  unsigned max_width = 13;          // 9 to 13
  std::size_t clear_every = 0;      // a clear code after every that many codes; 0: never
  // A clear code that many codes after the table filled up; 0: never.
  std::size_t clear_when_full = 0;
  std::uint8_t skip_filler = 0x00;
};

// The codes of data under the options, clear codes included.
std::vector<unsigned> lzw_codes(const Bytes& data, const LzwEncodeOptions& options = {});

// lzw_pack(lzw_codes(data, options)).
Bytes lzw_encode(const Bytes& data, const LzwEncodeOptions& options = {});

}  // namespace vok_test
