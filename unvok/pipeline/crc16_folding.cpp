// The folding form of the CRC-16 on x86 processors, by the carry-less
// multiplication instruction.
#include "pipeline/crc16_folding.h"

#include <cpuid.h>
#include <immintrin.h>

#include <atomic>

#include "pipeline/crc16.h"

namespace unvok {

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

// The processor's answer, asked at the first CRC rather than at start-up, so
// that a run which checks nothing asks nothing: 0 not asked yet, 1 yes, 2 no.
std::atomic<unsigned char> folding{0};

// The folding steps: 16 bytes S = L x^64 + H carried over the next n bits are
// congruent to x L (x^(n+63) mod P) + x H (x^(n-1) mod P), which is of degree
// below 80. Low half for L, high half for H.
constexpr std::uint64_t over_128_low = x_power_mod(191);
constexpr std::uint64_t over_128_high = x_power_mod(127);
constexpr std::uint64_t over_512_low = x_power_mod(575);
constexpr std::uint64_t over_512_high = x_power_mod(511);

__attribute__((target("pclmul,sse2"))) inline __m128i carried(__m128i s, __m128i k) {
  return _mm_xor_si128(_mm_clmulepi64_si128(s, k, 0x00), _mm_clmulepi64_si128(s, k, 0x11));
}

__attribute__((target("pclmul,sse2"))) inline __m128i load16(const std::uint8_t* at) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

}  // namespace

bool crc_folding_available() {
  unsigned char known = folding.load(std::memory_order_relaxed);
  if (known == 0) {
    known = processor_multiplies_carry_less() ? 1 : 2;
    folding.store(known, std::memory_order_relaxed);
  }
  return known == 1;
}

// Folds the data into a 16-byte remainder with the same CRC: four remainders
// of 16 bytes side by side, each carried over the 512 bits to its next block,
// while 64 bytes remain; then one, carried over 128 bits a step. The
// remainder's own CRC then continues over the last bytes. The starting CRC is
// XORed into the first two bytes, where the byte-wise form would apply it.
__attribute__((target("pclmul,sse2"))) std::uint16_t crc_update_folded(std::uint16_t crc,
                                                                       const std::uint8_t* data,
                                                                       std::size_t size) {
  if (size < 32) return crc_update_table(crc, data, size);
  const __m128i by_128 =
      _mm_set_epi64x(static_cast<long long>(over_128_high), static_cast<long long>(over_128_low));
  __m128i s = _mm_xor_si128(load16(data), _mm_cvtsi32_si128(crc));
  if (size >= 128) {
    const __m128i by_512 =
        _mm_set_epi64x(static_cast<long long>(over_512_high), static_cast<long long>(over_512_low));
    __m128i s1 = load16(data + 16), s2 = load16(data + 32), s3 = load16(data + 48);
    data += 64;
    size -= 64;
    while (size >= 64) {
      s = _mm_xor_si128(carried(s, by_512), load16(data));
      s1 = _mm_xor_si128(carried(s1, by_512), load16(data + 16));
      s2 = _mm_xor_si128(carried(s2, by_512), load16(data + 32));
      s3 = _mm_xor_si128(carried(s3, by_512), load16(data + 48));
      data += 64;
      size -= 64;
    }
    s = _mm_xor_si128(carried(s, by_128), s1);
    s = _mm_xor_si128(carried(s, by_128), s2);
    s = _mm_xor_si128(carried(s, by_128), s3);
  } else {
    data += 16;
    size -= 16;
  }
  while (size >= 16) {
    s = _mm_xor_si128(carried(s, by_128), load16(data));
    data += 16;
    size -= 16;
  }
  std::uint8_t remainder[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(remainder), s);
  return crc_update_table(crc_update_table(0, remainder, 16), data, size);
}

}  // namespace unvok
