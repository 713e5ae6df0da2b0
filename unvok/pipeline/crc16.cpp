#include "pipeline/crc16.h"

#include <array>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define UNVOK_CRC_FOLDING 1
#endif

namespace unvok {

namespace {

using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

// tables[0] is the classic byte table; tables[k][b] is the CRC of byte b
// followed by k zero bytes, so eight table look-ups advance eight bytes.
constexpr CrcTables make_tables() {
  CrcTables t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    t[0][b] = static_cast<std::uint16_t>(crc);
  }
  for (unsigned b = 0; b < 256; ++b) {
    for (int k = 1; k < 8; ++k) {
      const unsigned prev = t[k - 1][b];
      t[k][b] = static_cast<std::uint16_t>(t[0][prev & 0xFF] ^ (prev >> 8));
    }
  }
  return t;
}

constexpr CrcTables tables = make_tables();

static_assert(tables[0][1] == 0xC0C1 && tables[0][255] == 0x4040);

}  // namespace

std::uint16_t crc_update_table(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  unsigned c = crc;
  while (size >= 8) {
    const unsigned lo = (c ^ data[0]) & 0xFF;
    const unsigned hi = ((c >> 8) ^ data[1]) & 0xFF;
    c = tables[7][lo] ^ tables[6][hi] ^ tables[5][data[2]] ^ tables[4][data[3]] ^
        tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^ tables[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) c = tables[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return static_cast<std::uint16_t>(c);
}

#if UNVOK_CRC_FOLDING

namespace {

// Carry-less multiplication in the bit order of the CRC: bit 0 of the first
// byte is the highest power of x. Read so, 16 bytes are L(x) x^64 + H(x) with
// L the first eight bytes and H the last eight, and the 128-bit product of two
// 64-bit values A and B stands for x A(x) B(x).

// x^n mod P(x), P(x) = x^16 + x^15 + x^2 + 1 (0xA001 in this bit order), as a
// 64-bit value in this bit order: the coefficient of x^d is bit 63 - d.
constexpr std::uint64_t x_power_mod(unsigned n) {
  unsigned r = 1;  // bit d is the coefficient of x^d
  for (unsigned i = 0; i < n; ++i) {
    r <<= 1;
    if (r & 0x10000) r ^= 0x18005;
  }
  std::uint64_t k = 0;
  for (unsigned d = 0; d < 16; ++d) {
    if ((r >> d) & 1) k |= std::uint64_t{1} << (63 - d);
  }
  return k;
}

bool processor_multiplies_carry_less() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
  return (ecx & bit_PCLMUL) != 0 && (edx & bit_SSE2) != 0;
}

// Asked once, before the program starts extracting.
const bool folding = processor_multiplies_carry_less();

}  // namespace

bool crc_folding_available() { return folding; }

// Folds the data 16 bytes at a time into a 16-byte remainder with the same CRC:
// with S = L x^64 + H the remainder so far and N the next 16 bytes, S x^128 + N
// is congruent to x L (x^191 mod P) + x H (x^127 mod P) + N, which is of degree
// below 80. The remainder's own CRC then continues over the last bytes. The
// starting CRC is XORed into the first two bytes, where the byte-wise form
// would apply it.
__attribute__((target("pclmul,sse2"))) std::uint16_t crc_update_folded(std::uint16_t crc,
                                                                       const std::uint8_t* data,
                                                                       std::size_t size) {
  if (size < 32) return crc_update_table(crc, data, size);
  const __m128i k = _mm_set_epi64x(static_cast<long long>(x_power_mod(127)),
                                   static_cast<long long>(x_power_mod(191)));
  __m128i s = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data)),
                            _mm_cvtsi32_si128(crc));
  data += 16;
  size -= 16;
  while (size >= 16) {
    const __m128i first = _mm_clmulepi64_si128(s, k, 0x00);
    const __m128i last = _mm_clmulepi64_si128(s, k, 0x11);
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data));
    s = _mm_xor_si128(_mm_xor_si128(first, last), next);
    data += 16;
    size -= 16;
  }
  std::uint8_t remainder[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(remainder), s);
  return crc_update_table(crc_update_table(0, remainder, 16), data, size);
}

#else

bool crc_folding_available() { return false; }

std::uint16_t crc_update_folded(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc_update_table(crc, data, size);
}

#endif

std::uint16_t crc_update(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc_folding_available() ? crc_update_folded(crc, data, size)
                                 : crc_update_table(crc, data, size);
}

}  // namespace unvok
