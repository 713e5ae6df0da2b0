/*
 * Writes a bit stream with an adaptive tree whose weights change after each symbol. Nodes are
 * numbered from the root, 0, so that weights never rise with the number, and siblings sit side by
 * side; count and rebuild keep this order. symbol sends the current code before counting it, so a
 * reader that updates after decoding stays in step. encode_method10 finds the matches and drives
 * the encoder.
 */
#include "m10_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace m10test {

namespace {

constexpr unsigned end_symbol = 256;
constexpr unsigned rebuild_weight = 0x8000;

// The position code of the format, row by row: the upper values of one code
// length and the code of the first of them; the others follow in order.
struct PositionCodeRow {
  unsigned first_value;
  unsigned last_value;
  unsigned length;
  unsigned first_code;
};
// The offset within a row is added to first_code: upper value 5 is 01010 plus 1, thus 01011.
constexpr PositionCodeRow position_rows[] = {
    {0, 0, 3, 0b000},      {1, 3, 4, 0b0010},      {4, 11, 5, 0b01010},
    {12, 23, 6, 0b100100}, {24, 47, 7, 0b1100000}, {48, 63, 8, 0b11110000},
};

std::string bits_of(unsigned value, unsigned length) {
  std::string bits;
  for (unsigned i = length; i-- > 0;) bits += ((value >> i) & 1) ? '1' : '0';
  return bits;
}

}  // namespace

Method10Encoder::Method10Encoder()
    : weight_(nodes),
      first_child_(nodes, -1),
      symbol_of_(nodes, -1),
      parent_(nodes, -1),
      leaf_of_(symbols) {
  for (int s = 0; s < symbols; ++s) {
    int n = nodes - 1 - s;
    weight_[n] = 1;
    symbol_of_[n] = s;
    leaf_of_[s] = n;
  }
  // Joins nodes in pairs from the highest number down: leaves 626 and 625 go under 312, and at the
  // end 2 and 1 under the root.
  for (int t = 0; t < symbols - 1; ++t) {
    int n = symbols - 2 - t;
    int zero = nodes - 1 - 2 * t;
    first_child_[n] = zero;
    weight_[n] = weight_[zero] + weight_[zero - 1];
    parent_[zero] = n;
    parent_[zero - 1] = n;
  }
}

std::string Method10Encoder::position_code(unsigned upper) {
  for (const PositionCodeRow& row : position_rows) {
    if (upper >= row.first_value && upper <= row.last_value) {
      return bits_of(row.first_code + (upper - row.first_value), row.length);
    }
  }
  throw std::out_of_range("upper value above 63");
}

std::string Method10Encoder::code_of(unsigned symbol) const {
  std::string reversed;
  // Walking up from the leaf yields the last bit first, hence the reversal below.
  for (int n = leaf_of_[symbol]; n != 0; n = parent_[n]) {
    reversed += (n == first_child_[parent_[n]]) ? '0' : '1';
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

void Method10Encoder::put_bits(const std::string& bits) {
  for (char bit : bits) {
    if (bit_count_ % 8 == 0) out_.push_back(0);
    if (bit == '1')
      out_.back() = static_cast<std::uint8_t>(out_.back() | (0x80 >> (bit_count_ % 8)));
    ++bit_count_;
  }
}

void Method10Encoder::symbol(unsigned symbol) {
  if (symbol >= static_cast<unsigned>(symbols)) throw std::out_of_range("symbol above 313");
  put_bits(code_of(symbol));
  count(symbol);
}

void Method10Encoder::literal(std::uint8_t byte) { symbol(byte); }

void Method10Encoder::end() { symbol(end_symbol); }

void Method10Encoder::copy(unsigned length, unsigned position) {
  if (length < 3 || length > 59) throw std::out_of_range("copy length outside 3..59");
  if (position > 4095) throw std::out_of_range("position above 4095");
  // Lengths 3 to 59 become symbols 257 to 313. Position 100 splits into upper value 1 and low bits
  // 36, sent as 0010 and 100100.
  symbol(length + 254);
  put_bits(position_code(position >> 6));
  put_bits(bits_of(position & 63, 6));
}

std::vector<std::uint8_t> Method10Encoder::bytes() const { return out_; }

void Method10Encoder::relink(int n) {
  if (symbol_of_[n] >= 0) {
    leaf_of_[symbol_of_[n]] = n;
  } else {
    parent_[first_child_[n]] = n;
    parent_[first_child_[n] - 1] = n;
  }
}

// Weights and parent links stay with the node numbers, so the two nodes must have equal weight;
// relink then points the children or leaf entry to the new place.
void Method10Encoder::swap_nodes(int a, int b) {
  std::swap(first_child_[a], first_child_[b]);
  std::swap(symbol_of_[a], symbol_of_[b]);
  relink(a);
  relink(b);
}

void Method10Encoder::count(unsigned symbol) {
  // The root starts at 314 and gains 1 per symbol, so the first rebuild comes after 32454 symbols,
  // when the next one is counted.
  if (weight_[0] == rebuild_weight) rebuild();
  ++weight_[0];
  // Moving a node to the lowest number of its weight before adding 1 keeps the order. In a new
  // tree symbol 0 moves from node 626 to 313, and the walk goes on from the parent there.
  for (int n = leaf_of_[symbol]; n != 0; n = parent_[n]) {
    // The lowest-numbered node of the same weight, the root excepted.
    int partner = n;
    while (partner > 1 && weight_[partner - 1] == weight_[n]) --partner;
    if (partner != n) {
      swap_nodes(n, partner);
      n = partner;
    }
    ++weight_[n];
  }
}

void Method10Encoder::rebuild() {
  struct Leaf {
    int symbol;
    unsigned weight;
  };
  std::vector<Leaf> leaves;
  for (int n = 0; n < nodes; ++n) {
    // Halving rounds up, so a weight of 1 stays 1. Node order hands the leaves over heaviest
    // first, so next starts at the lightest.
    if (symbol_of_[n] >= 0) leaves.push_back({symbol_of_[n], (weight_[n] + 1) / 2});
  }
  std::vector<unsigned> weight(nodes);
  std::vector<int> first_child(nodes, -1);
  std::vector<int> symbol_of(nodes, -1);
  int next = static_cast<int>(leaves.size()) - 1;
  int c = nodes - 1;
  int d = nodes - 2;
  auto put_leaf = [&] {
    weight[c] = leaves[next].weight;
    symbol_of[c] = leaves[next].symbol;
    --next;
    --c;
  };
  while (c >= 0) {
    while (c >= d) put_leaf();
    // Nodes d and d + 1 are filled by now and form the next pair. Leaves no heavier than their sum
    // take the higher numbers before the parent gets c, which keeps the weights ordered.
    unsigned f = weight[d] + weight[d + 1];
    while (next >= 0 && leaves[next].weight <= f) put_leaf();
    weight[c] = f;
    first_child[c] = d + 1;
    --c;
    d -= 2;
  }
  weight_ = weight;
  first_child_ = first_child;
  symbol_of_ = symbol_of;
  // Needs the new arrays in place, since parent_ and leaf_of_ are derived from them.
  for (int n = 0; n < nodes; ++n) relink(n);
}

std::vector<std::uint8_t> encode_method10(std::span<const std::uint8_t> data,
                                          std::vector<SymbolEnd>* ends) {
  constexpr std::size_t reach = 4096;
  constexpr std::size_t longest = 59;
  constexpr std::size_t shortest = 3;
  constexpr int chain_depth = 48;
  constexpr std::size_t hash_size = 1 << 15;
  Method10Encoder encoder;
  // The chains, kept from call to call: fuzz targets encode thousands of
  // files, and fresh tables would be fresh pages every time.
  static std::vector<std::int64_t> head(hash_size);
  static std::vector<std::int64_t> previous;
  std::fill(head.begin(), head.end(), -1);
  previous.assign(data.size(), -1);
  auto hash_at = [&](std::size_t i) {
    return ((data[i] << 10) ^ (data[i + 1] << 5) ^ data[i + 2]) & (hash_size - 1);
  };
  auto insert = [&](std::size_t i) {
    // The hash reads three bytes, so the last two positions never enter a chain.
    if (i + shortest > data.size()) return;
    std::size_t h = hash_at(i);
    previous[i] = head[h];
    head[h] = static_cast<std::int64_t>(i);
  };
  std::size_t i = 0;
  while (i < data.size()) {
    std::size_t best_length = 0;
    std::size_t best_distance = 0;
    if (i + shortest <= data.size()) {
      std::size_t limit = std::min(longest, data.size() - i);
      std::int64_t candidate = head[hash_at(i)];
      for (int depth = 0; candidate >= 0 && depth < chain_depth; ++depth) {
        std::size_t distance = i - static_cast<std::size_t>(candidate);
        // Chains run from newest to oldest, so the remaining candidates are farther still.
        if (distance > reach) break;
        std::size_t length = 0;
        while (length < limit && data[candidate + length] == data[i + length]) ++length;
        // Among equal lengths the nearest stays. A match may run past i: ten equal bytes become
        // one literal and a copy of 9 at distance 1.
        if (length > best_length) {
          best_length = length;
          best_distance = distance;
          if (length == limit) break;
        }
        candidate = previous[candidate];
      }
    }
    if (best_length >= shortest) {
      encoder.copy(static_cast<unsigned>(best_length), static_cast<unsigned>(best_distance - 1));
      for (std::size_t k = 0; k < best_length; ++k) insert(i + k);
      i += best_length;
    } else {
      encoder.literal(data[i]);
      insert(i);
      ++i;
    }
    // The bits include a copy's position; the end symbol gets no record.
    if (ends) ends->push_back({encoder.bit_length(), i});
  }
  encoder.end();
  return encoder.bytes();
}

}  // namespace m10test
