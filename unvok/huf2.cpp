#include "huf2.h"

#include "bitio_inline.h"
#include "state.h"

namespace unvok {

namespace {

constexpr unsigned last_node = huf2_nodes - 1;   // 626

inline std::int16_t leaf_entry(unsigned symbol) {
  return static_cast<std::int16_t>(~(2 * symbol));
}

inline unsigned leaf_symbol(std::int16_t entry) {
  return static_cast<unsigned>(~entry) >> 1;
}

inline std::uint16_t take_record() {
  Huf2State& h = state.huf2;
  return h.free_record[--h.free_count];
}

inline void give_back_record(std::uint16_t record) {
  Huf2State& h = state.huf2;
  h.free_record[h.free_count++] = record;
}

// All records except record 0 onto the free stack.
void reset_records() {
  Huf2State& h = state.huf2;
  h.free_count = 0;
  for (unsigned r = huf2_block_records - 1; r >= 1; --r) {
    h.free_record[h.free_count++] = static_cast<std::uint16_t>(r);
  }
  h.block[huf2_nodes] = 0;
}

// Points the children of node n (or its symbol's leaf entry) back at n.
inline void adopt(unsigned n) {
  Huf2State& h = state.huf2;
  std::int16_t c = h.child[n];
  if (c < 0) {
    h.leaf[leaf_symbol(c)] = static_cast<std::uint16_t>(n);
  } else {
    h.parent[c] = static_cast<std::uint16_t>(n);
    h.parent[c - 1] = static_cast<std::uint16_t>(n);
  }
}

// Node n takes a fresh block record and leads it.
inline void lead_new_block(unsigned n) {
  Huf2State& h = state.huf2;
  std::uint16_t record = take_record();
  h.block[n] = record;
  h.leader[record] = static_cast<std::uint16_t>(n);
}

}  // namespace

void huf2_init() {
  Huf2State& h = state.huf2;
  reset_records();
  std::uint16_t leaves = take_record();
  for (unsigned s = 0; s < huf2_symbols; ++s) {
    unsigned n = last_node - s;
    h.child[n] = leaf_entry(s);
    h.weight[n] = 1;
    h.leaf[s] = static_cast<std::uint16_t>(n);
    h.block[n] = leaves;
  }
  h.leader[leaves] = static_cast<std::uint16_t>(huf2_symbols - 1);
  for (unsigned t = 0; t < huf2_symbols - 1; ++t) {
    unsigned n = huf2_symbols - 2 - t;
    unsigned zero = last_node - 2 * t;
    h.child[n] = static_cast<std::int16_t>(zero);
    h.weight[n] = static_cast<std::uint16_t>(h.weight[zero] + h.weight[zero - 1]);
    h.parent[zero] = static_cast<std::uint16_t>(n);
    h.parent[zero - 1] = static_cast<std::uint16_t>(n);
    if (h.weight[n] == h.weight[n + 1]) {
      h.block[n] = h.block[n + 1];
      h.leader[h.block[n]] = static_cast<std::uint16_t>(n);
    } else {
      lead_new_block(n);
    }
  }
}

unsigned huf2_decode() {
  const std::int16_t* child = state.huf2.child;
  BitRun bits = bitio_begin_run();
  std::int16_t c = child[0];
  do {
    c = child[c - static_cast<int>(bitio_getbit(bits))];
  } while (c >= 0);
  bitio_end_run(bits);
  unsigned symbol = leaf_symbol(c);
  huf2_update(symbol);
  return symbol;
}

void huf2_update(unsigned symbol) {
  Huf2State& h = state.huf2;
  if (h.weight[0] == huf2_rebuild_weight) huf2_rebuild();
  ++h.weight[0];
  unsigned n = h.leaf[symbol];
  while (n != 0) {
    // n leaves its block of equal weight, which then begins one node later.
    std::uint16_t record = h.block[n];
    unsigned lead = h.leader[record];
    bool shared = true;   // the block held other nodes besides n
    if (lead != n) {
      // Move the subtree at n to the block's first node, ahead of the others
      // of its weight, so that counting it keeps the weights in order.
      std::int16_t moved = h.child[n];
      h.child[n] = h.child[lead];
      h.child[lead] = moved;
      adopt(n);
      adopt(lead);
      h.leader[record] = static_cast<std::uint16_t>(lead + 1);
      n = lead;
    } else if (h.block[n + 1] == record) {
      h.leader[record] = static_cast<std::uint16_t>(n + 1);
    } else {
      shared = false;
    }
    // Counted, n joins the block before it when their weights now meet, or
    // leads a block of its own.
    ++h.weight[n];
    if (h.weight[n] == h.weight[n - 1]) {
      if (!shared) give_back_record(record);
      h.block[n] = h.block[n - 1];
    } else if (shared) {
      lead_new_block(n);
    }
    n = h.parent[n];
  }
}

void huf2_rebuild() {
  Huf2State& h = state.huf2;

  // Gather the leaves, in node order (largest weight first), halved.
  unsigned gathered = 0;
  for (unsigned n = 0; n < huf2_nodes; ++n) {
    if (h.child[n] < 0) {
      h.child[gathered] = h.child[n];
      h.weight[gathered] = static_cast<std::uint16_t>((h.weight[n] + 1u) / 2);
      ++gathered;
    }
  }
  reset_records();

  // Build from the back. The gathered leaves sit at 0 .. next_leaf and are
  // taken smallest first; the node being filled always lies above them, so
  // none is overwritten before it is taken.
  int next_leaf = static_cast<int>(huf2_symbols) - 1;
  int c = static_cast<int>(last_node);
  int d = static_cast<int>(last_node) - 1;
  auto place_leaf = [&] {
    h.child[c] = h.child[next_leaf];
    h.weight[c] = h.weight[next_leaf];
    --next_leaf;
    --c;
  };
  while (c >= 0) {
    while (c >= d) place_leaf();
    unsigned f = static_cast<unsigned>(h.weight[d] + h.weight[d + 1]);
    while (next_leaf >= 0 && h.weight[next_leaf] <= f) place_leaf();
    h.child[c] = static_cast<std::int16_t>(d + 1);
    h.weight[c] = static_cast<std::uint16_t>(f);
    --c;
    d -= 2;
  }

  // Parents, leaf entries and blocks.
  for (unsigned n = 0; n < huf2_nodes; ++n) {
    adopt(n);
    if (n > 0 && h.weight[n] == h.weight[n - 1]) {
      h.block[n] = h.block[n - 1];
    } else {
      lead_new_block(n);
    }
  }
}

}  // namespace unvok
