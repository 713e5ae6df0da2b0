// The literal copy on x86-64, whose every processor has the 16-byte vector
// instructions: 64 bytes a step are compared with the marker and stored
// together; the last bytes, fewer than 64, one at a time.
#include "pipeline/literal_copy.h"

#include <emmintrin.h>

namespace unvok {

std::size_t copy_literals(const std::uint8_t* in, std::size_t size, std::uint8_t marker,
                          std::uint8_t* out) {
  const __m128i markers = _mm_set1_epi8(static_cast<char>(marker));
  std::size_t at = 0;
  for (; at + 64 <= size; at += 64) {
    const __m128i* const from = reinterpret_cast<const __m128i*>(in + at);
    __m128i* const to = reinterpret_cast<__m128i*>(out + at);
    const __m128i a = _mm_loadu_si128(from);
    const __m128i b = _mm_loadu_si128(from + 1);
    const __m128i c = _mm_loadu_si128(from + 2);
    const __m128i d = _mm_loadu_si128(from + 3);
    _mm_storeu_si128(to, a);
    _mm_storeu_si128(to + 1, b);
    _mm_storeu_si128(to + 2, c);
    _mm_storeu_si128(to + 3, d);
    const __m128i low = _mm_or_si128(_mm_cmpeq_epi8(a, markers), _mm_cmpeq_epi8(b, markers));
    const __m128i high = _mm_or_si128(_mm_cmpeq_epi8(c, markers), _mm_cmpeq_epi8(d, markers));
    if (_mm_movemask_epi8(_mm_or_si128(low, high)) == 0) continue;
    // The first marker of the 64 bytes, from the four comparisons' bits.
    const std::uint64_t found =
        static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, markers)))) |
        static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, markers))))
            << 16 |
        static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(c, markers))))
            << 32 |
        static_cast<std::uint64_t>(
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(d, markers))))
            << 48;
    return at + static_cast<std::size_t>(__builtin_ctzll(found));
  }
  while (at < size && in[at] != marker) {
    out[at] = in[at];
    ++at;
  }
  return at;
}

}  // namespace unvok
