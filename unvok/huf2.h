// The adaptive symbol code of method 10 (module huf2).
//
// 314 symbols (256 literal bytes, the end symbol, 57 copy lengths) are coded
// with a Huffman tree that encoder and decoder update in the same way after
// every symbol. The tree keeps the sibling property: node weights never
// increase with the node number, and the two children of an internal node
// have adjacent numbers. Runs of nodes of equal weight form blocks, whose
// leader (lowest node number) is found in one step through the block record,
// so an update costs a few steps per node on the symbol's path.
#pragma once

#include <cstdint>

namespace unvok {

inline constexpr unsigned huf2_symbols = 314;
inline constexpr unsigned huf2_nodes = 2 * huf2_symbols - 1;        // 627, node 0 the root
inline constexpr unsigned huf2_block_records = huf2_nodes + 2;      // 629, record 0 never handed out
inline constexpr std::uint16_t huf2_end_symbol = 256;
inline constexpr std::uint16_t huf2_rebuild_weight = 0x8000;        // root weight that halves the tree

struct Huf2State {
  // the tree
  std::uint16_t weight[huf2_nodes];    // occurrences below the node (leaf: count + 1, halved at rebuilds)
  std::int16_t child[huf2_nodes];      // internal: the bit-0 child (bit 1 is one lower); leaf: ~(2 * symbol)
  std::uint16_t parent[huf2_nodes];    // parent node; unused for the root
  std::uint16_t leaf[huf2_symbols];    // the leaf node of each symbol

  // blocks of equal weight
  std::uint16_t block[huf2_nodes + 1]; // block record of each node; the extra node 627 holds record 0
  std::uint16_t leader[huf2_block_records];  // lowest node number of each block
  std::uint16_t free_record[huf2_block_records];  // stack of unused block records
  std::uint16_t free_count;            // records on the stack
};

// Builds the starting tree; at every method-10 entry.
void huf2_init();

// Reads one symbol bit by bit, counts it and returns it (0 to 313).
unsigned huf2_decode();

// Counts one occurrence of symbol and restores the sibling property.
void huf2_update(unsigned symbol);

// Halves every weight (rounding up) and rebuilds the tree; from huf2_update.
void huf2_rebuild();

}  // namespace unvok
