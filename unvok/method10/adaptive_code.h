// The adaptive symbol code of method 10.
//
// 314 symbols (256 literal bytes, the end symbol, 57 copy lengths) are coded
// with a Huffman tree that encoder and decoder update in the same way after
// every symbol. The tree keeps the sibling property: node weights never
// increase with the node number, and the two children of an internal node
// have adjacent numbers. Runs of nodes of equal weight form blocks, whose
// leader (lowest node number) is found in one step through the block record,
// so an update costs a few steps per node on the symbol's path.
//
// The first table_bits bits of a symbol are looked up at once: the table
// gives, for each value of those bits, the node they lead to from the root
// (a leaf, when a code is that short or shorter) and how many of them that
// takes. It depends on the nodes above its depth only; an update that moves a
// subtree at one of them marks it stale, and the next symbol rebuilds it.
#pragma once

#include <cstdint>

#include "method10/bit_input.h"

namespace unvok {

struct AdaptiveCode {
  static constexpr unsigned symbols = 314;
  static constexpr unsigned nodes = 2 * symbols - 1;    // 627, node 0 the root
  static constexpr unsigned block_records = nodes + 2;  // 629, record 0 never handed out
  static constexpr unsigned end_symbol = 256;
  static constexpr unsigned rebuild_weight = 0x8000;  // root weight that halves the tree

  // the tree
  std::uint16_t weight[nodes];  // occurrences below the node (leaf: count + 1, halved at rebuilds)
  std::int16_t child[nodes];  // internal: the bit-0 child (bit 1 is one lower); leaf: ~(2 * symbol)
  std::uint16_t parent[nodes];  // parent node; unused for the root
  std::uint16_t leaf[symbols];  // the leaf node of each symbol

  // blocks of equal weight
  std::uint16_t block[nodes + 1];  // block record of each node; the extra node 627 holds record 0
  std::uint16_t leader[block_records];       // lowest node number of each block
  std::uint16_t free_record[block_records];  // stack of unused block records
  std::uint16_t free_count;                  // records on the stack

  // the look-up of the first bits
  static constexpr unsigned table_bits = 5;
  static constexpr unsigned table_size = 1u << table_bits;
  static constexpr unsigned depth_shift = 10;  // node numbers are below 1 << 10
  // Indexed by the next table_bits bits: the node they lead to (low 10 bits)
  // and the bits it takes, 1 to table_bits (above).
  std::uint16_t table[table_size];
  std::uint8_t above_table[nodes];  // 1: the node is at depth 1 to table_bits - 1
  std::uint16_t table_nodes[table_size];  // the nodes marked in above_table
  std::uint16_t table_node_count;         // their number
  bool table_stale;                       // the tree above table depth has changed

  // The symbol of a leaf's child entry.
  static unsigned leaf_symbol(std::int16_t entry) { return static_cast<unsigned>(~entry) >> 1; }

  // Builds the starting tree; at every method-10 entry.
  void init();

  // Reads one symbol, counts it and returns it (0 to 313): its first bits
  // through the table when the bit buffer holds them, the rest bit by bit.
  unsigned decode(BitInput& in) {
    const std::int16_t* const c = child;
    in.top_up();
    std::int16_t n;
    if (in.held() >= table_bits) {
      if (table_stale) build_table();
      const unsigned entry = table[in.peek_held(table_bits)];
      in.skip(entry >> depth_shift);
      n = c[entry & ((1u << depth_shift) - 1)];
      while (n >= 0) n = c[n - static_cast<int>(in.bit())];
    } else {
      n = c[0];
      do {
        n = c[n - static_cast<int>(in.bit())];
      } while (n >= 0);
    }
    const unsigned symbol = leaf_symbol(n);
    update(symbol);
    return symbol;
  }

  // Counts one occurrence of symbol and restores the sibling property.
  void update(unsigned symbol);

  // Halves every weight (rounding up) and rebuilds the tree; from update.
  void rebuild();

  // Fills the table from the tree as it stands and marks the nodes above its
  // depth.
  void build_table();

 private:
  void reset_records();
  std::uint16_t take_record() { return free_record[--free_count]; }
  void give_back_record(std::uint16_t record) { free_record[free_count++] = record; }
  void adopt(unsigned n);
  void lead_new_block(unsigned n);
  void fill_table(unsigned node, unsigned depth, unsigned prefix);
};

}  // namespace unvok
