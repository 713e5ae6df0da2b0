#include "method10/adaptive_code.h"

namespace unvok {

namespace {

constexpr unsigned last_node = AdaptiveCode::nodes - 1;  // 626

std::int16_t leaf_entry(unsigned symbol) { return static_cast<std::int16_t>(~(2 * symbol)); }

}  // namespace

// All records except record 0 onto the free stack.
void AdaptiveCode::reset_records() {
  free_count = 0;
  for (unsigned r = block_records - 1; r >= 1; --r) {
    free_record[free_count++] = static_cast<std::uint16_t>(r);
  }
  block[nodes] = 0;
}

// Points the children of node n (or its symbol's leaf entry) back at n.
void AdaptiveCode::adopt(unsigned n) {
  std::int16_t c = child[n];
  if (c < 0) {
    leaf[leaf_symbol(c)] = static_cast<std::uint16_t>(n);
  } else {
    parent[c] = static_cast<std::uint16_t>(n);
    parent[c - 1] = static_cast<std::uint16_t>(n);
  }
}

// Node n takes a fresh block record and leads it.
void AdaptiveCode::lead_new_block(unsigned n) {
  std::uint16_t record = take_record();
  block[n] = record;
  leader[record] = static_cast<std::uint16_t>(n);
}

void AdaptiveCode::init() {
  reset_records();
  table_stale = true;
  table_node_count = 0;
  for (unsigned n = 0; n < nodes; ++n) above_table[n] = 0;
  std::uint16_t leaves = take_record();
  for (unsigned s = 0; s < symbols; ++s) {
    unsigned n = last_node - s;
    child[n] = leaf_entry(s);
    weight[n] = 1;
    leaf[s] = static_cast<std::uint16_t>(n);
    block[n] = leaves;
  }
  leader[leaves] = static_cast<std::uint16_t>(symbols - 1);
  for (unsigned t = 0; t < symbols - 1; ++t) {
    unsigned n = symbols - 2 - t;
    unsigned zero = last_node - 2 * t;
    child[n] = static_cast<std::int16_t>(zero);
    weight[n] = static_cast<std::uint16_t>(weight[zero] + weight[zero - 1]);
    parent[zero] = static_cast<std::uint16_t>(n);
    parent[zero - 1] = static_cast<std::uint16_t>(n);
    if (weight[n] == weight[n + 1]) {
      block[n] = block[n + 1];
      leader[block[n]] = static_cast<std::uint16_t>(n);
    } else {
      lead_new_block(n);
    }
  }
}

void AdaptiveCode::update(unsigned symbol) {
  if (weight[0] == rebuild_weight) rebuild();
  ++weight[0];
  unsigned n = leaf[symbol];
  while (n != 0) {
    // n leaves its block of equal weight, which then begins one node later.
    std::uint16_t record = block[n];
    unsigned lead = leader[record];
    bool shared = true;  // the block held other nodes besides n
    if (lead != n) {
      // Move the subtree at n to the block's first node, ahead of the others
      // of its weight, so that counting it keeps the weights in order.
      std::int16_t moved = child[n];
      child[n] = child[lead];
      child[lead] = moved;
      if ((above_table[n] | above_table[lead]) != 0) table_stale = true;
      adopt(n);
      adopt(lead);
      leader[record] = static_cast<std::uint16_t>(lead + 1);
      n = lead;
    } else if (block[n + 1] == record) {
      leader[record] = static_cast<std::uint16_t>(n + 1);
    } else {
      shared = false;
    }
    // Counted, n joins the block before it when their weights now meet, or
    // leads a block of its own.
    ++weight[n];
    if (weight[n] == weight[n - 1]) {
      if (!shared) give_back_record(record);
      block[n] = block[n - 1];
    } else if (shared) {
      lead_new_block(n);
    }
    n = parent[n];
  }
}

// The entries of the bit values that begin with prefix (depth bits) lead to
// node; below table depth an internal node's children are followed.
void AdaptiveCode::fill_table(unsigned node, unsigned depth, unsigned prefix) {
  if (depth == table_bits || child[node] < 0) {
    const unsigned first = prefix << (table_bits - depth);
    const unsigned count = 1u << (table_bits - depth);
    const auto entry = static_cast<std::uint16_t>(node | (depth << depth_shift));
    for (unsigned i = 0; i < count; ++i) table[first + i] = entry;
    if (depth < table_bits) {
      above_table[node] = 1;
      table_nodes[table_node_count++] = static_cast<std::uint16_t>(node);
    }
    return;
  }
  above_table[node] = 1;
  table_nodes[table_node_count++] = static_cast<std::uint16_t>(node);
  const auto zero = static_cast<unsigned>(child[node]);
  fill_table(zero, depth + 1, prefix << 1);
  fill_table(zero - 1, depth + 1, (prefix << 1) | 1u);
}

void AdaptiveCode::build_table() {
  for (unsigned i = 0; i < table_node_count; ++i) above_table[table_nodes[i]] = 0;
  table_node_count = 0;
  const auto zero = static_cast<unsigned>(child[0]);
  fill_table(zero, 1, 0);
  fill_table(zero - 1, 1, 1);
  table_stale = false;
}

void AdaptiveCode::rebuild() {
  table_stale = true;
  // Gather the leaves, in node order (largest weight first), halved.
  unsigned gathered = 0;
  for (unsigned n = 0; n < nodes; ++n) {
    if (child[n] < 0) {
      child[gathered] = child[n];
      weight[gathered] = static_cast<std::uint16_t>((weight[n] + 1u) / 2);
      ++gathered;
    }
  }
  reset_records();

  // Build from the back. The gathered leaves sit at 0 .. next_leaf and are
  // taken smallest first; the node being filled always lies above them, so
  // none is overwritten before it is taken.
  int next_leaf = static_cast<int>(symbols) - 1;
  int c = static_cast<int>(last_node);
  int d = static_cast<int>(last_node) - 1;
  auto place_leaf = [&] {
    child[c] = child[next_leaf];
    weight[c] = weight[next_leaf];
    --next_leaf;
    --c;
  };
  while (c >= 0) {
    while (c >= d) place_leaf();
    unsigned f = static_cast<unsigned>(weight[d] + weight[d + 1]);
    while (next_leaf >= 0 && weight[next_leaf] <= f) place_leaf();
    child[c] = static_cast<std::int16_t>(d + 1);
    weight[c] = static_cast<std::uint16_t>(f);
    --c;
    d -= 2;
  }

  // Parents, leaf entries and blocks.
  for (unsigned n = 0; n < nodes; ++n) {
    adopt(n);
    if (n > 0 && weight[n] == weight[n - 1]) {
      block[n] = block[n - 1];
    } else {
      lead_new_block(n);
    }
  }
}

}  // namespace unvok
