// Deterministic inputs for the tests, each made again byte for byte from its
// size and seed:
//
//   Bytes a = vok_test::noise(5000);              // neither compresses nor repeats
//   Bytes b = vok_test::runs(5000);               // long runs, 0x90 among them
//   Bytes c = vok_test::random_bytes(5000, 7);    // Mersenne twister bytes
//   Bytes d = vok_test::random_bytes(5000, 16, 7);  // drawn from 16 values
//   Bytes e = vok_test::prose(5000, 7);           // words, spaces and line ends
//   Bytes f = vok_test::word_lines(5000, 7, words, 9, "\r\n");
//   Bytes g = vok_test::numbered_lines(100, "of the file");
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <span>
#include <string>
#include <vector>

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

// Bytes that neither compress nor repeat (a linear congruential sequence).
inline Bytes noise(std::size_t size, std::uint32_t seed = 1) {
  Bytes b(size);
  for (auto& byte : b) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(seed >> 16);
  }
  return b;
}

// Bytes with long runs, 0x90 among them, for the run-length coding.
inline Bytes runs(std::size_t size, std::uint32_t seed = 7) {
  Bytes b;
  const std::uint8_t values[] = {0x00, 0x41, 0x90, 0xFF, 0x90, 0x20};
  while (b.size() < size) {
    seed = seed * 1103515245u + 12345u;
    const std::uint8_t v = values[(seed >> 16) % 6];
    const std::size_t n = 1 + (seed >> 8) % 600;
    for (std::size_t i = 0; i < n && b.size() < size; ++i) b.push_back(v);
  }
  return b;
}

// `size` bytes, each the low byte of one draw.
inline Bytes random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

// `size` bytes drawn evenly from the values 0 to alphabet - 1: small alphabets
// give long repeated strings, large ones fill a coder's table.
inline Bytes random_bytes(std::size_t size, unsigned alphabet, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<unsigned> pick(0, alphabet - 1);
  Bytes bytes(size);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(pick(rng));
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

// Text-like bytes: words of a small vocabulary with spaces and CR LF line ends.
inline Bytes prose(std::size_t size, unsigned seed) {
  static const char* const words[] = {"the",  "digitizer", "column", "field", "gray",
                                      "of",   "picture",   "line",   "port",  "a",
                                      "slow", "scan",      "level",  "and",   "sample"};
  std::mt19937 rng(seed);
  std::uniform_int_distribution<unsigned> pick(0, static_cast<unsigned>(std::size(words)) - 1);
  std::string text;
  while (text.size() < size) {
    text += words[pick(rng)];
    text += (rng() % 11 == 0) ? "\r\n" : " ";
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Numbered CR LF lines, "0 <words>", "1 <words>", ..., cut to `size` bytes.
inline Bytes numbered_lines(std::size_t size, const std::string& words) {
  std::string t;
  for (int line = 0; t.size() < size; ++line) t += std::to_string(line) + " " + words + "\r\n";
  t.resize(size);
  return Bytes(t.begin(), t.end());
}

}  // namespace vok_test
