// Deterministic inputs for the decoder tests, drawn from a Mersenne twister
// with a given seed, so a failing case can be made again byte for byte.
//
//   Bytes noise = vok_test::random_bytes(5000, 7);
//   Bytes prose = vok_test::word_lines(5000, 7, words, 9, "\r\n");
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

// `size` bytes, each the low byte of one draw.
inline Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// Text of `size` bytes: each word drawn from `words`, then followed by
// `line_end` when a second draw is a multiple of `line_every` and by a space
// otherwise.
inline Bytes word_lines(std::size_t size, unsigned seed, std::span<const char* const> words,
                        unsigned line_every, const char* line_end) {
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) {
    text += words[random() % words.size()];
    text += random() % line_every == 0 ? line_end : " ";
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

}  // namespace vok_test
