// Test-side writer of the method-10 code stream: symbols of the adaptive
// code (literal bytes, copies of 3 to 59 bytes reaching 1 to 4096 back, the
// end symbol), each copy followed by its 12-bit position, bits most
// significant first. Its adaptive tree finds the exchange partner by a scan
// along the nodes of equal weight, and its position code is taken from the
// code table of the format, so it shares no code with the extractor's
// decoder.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace m10test {

class Method10Encoder {
 public:
  Method10Encoder();

  void literal(std::uint8_t byte);
  // A copy of length bytes (3 to 59) starting position + 1 bytes back.
  void copy(unsigned length, unsigned position);
  void end();
  // Any symbol of the code, 0 to 313, counted like the others.
  void symbol(unsigned symbol);

  // The stream so far, its last byte padded with 0 bits.
  std::vector<std::uint8_t> bytes() const;
  std::size_t bit_length() const { return bit_count_; }

  // The current code of a symbol as a string of '0' and '1'.
  std::string code_of(unsigned symbol) const;
  unsigned root_weight() const { return weight_[0]; }
  unsigned leaf_weight(unsigned symbol) const { return weight_[leaf_of_[symbol]]; }

  // The position code of an upper value (0 to 63) as '0'/'1' text.
  static std::string position_code(unsigned upper);

 private:
  static constexpr int symbols = 314;
  static constexpr int nodes = 2 * symbols - 1;

  void put_bits(const std::string& bits);
  void count(unsigned symbol);
  void rebuild();
  void swap_nodes(int a, int b);
  void relink(int n);

  // Node n: internal nodes hold their bit-0 child in first_child_ (the bit-1
  // child is one lower); leaves hold their symbol in symbol_of_.
  std::vector<unsigned> weight_;
  std::vector<int> first_child_;
  std::vector<int> symbol_of_;  // -1 for an internal node
  std::vector<int> parent_;
  std::vector<int> leaf_of_;

  std::vector<std::uint8_t> out_;
  std::size_t bit_count_ = 0;
};

// Where a symbol of the stream ends: its last bit and the output so far.
struct SymbolEnd {
  std::size_t bits;
  std::size_t output;
};

// Codes data with greedy hash-chain matching, then the end symbol. With ends
// given, records where every symbol ends.
std::vector<std::uint8_t> encode_method10(std::span<const std::uint8_t> data,
                                          std::vector<SymbolEnd>* ends = nullptr);

}  // namespace m10test
