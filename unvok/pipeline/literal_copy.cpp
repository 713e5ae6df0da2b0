// The literal copy on x86-64, whose every processor has the 16-byte vector
// instructions: 32 bytes a step are compared with the marker and stored
// together; the last bytes, fewer than 32, go through the C library.
#include "pipeline/literal_copy.h"

#include <emmintrin.h>

#include <cstring>

namespace unvok {

std::size_t copy_literals(const std::uint8_t* in, std::size_t size, std::uint8_t marker,
                          std::uint8_t* out) {
  const __m128i markers = _mm_set1_epi8(static_cast<char>(marker));
  std::size_t at = 0;
  for (; at + 32 <= size; at += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at), low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 16), high);
    const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(low, markers))) |
                           static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(high, markers)))
                               << 16;
    if (found != 0) return at + static_cast<std::size_t>(__builtin_ctz(found));
  }
  const void* next = std::memchr(in + at, marker, size - at);
  const std::size_t stop =
      next != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - in)
                      : size;
  std::memcpy(out + at, in + at, stop - at);
  return stop;
}

}  // namespace unvok
