// The adaptive symbol code of method 10: its tree against the code patterns of
// the format and against the test-side encoder's own tree.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "method10/adaptive_code.h"
#include "support/m10_encoder.h"

namespace {

using unvok::AdaptiveCode;

// The code the extractor's tree gives a symbol now, read from leaf to root.
std::string decoder_code(const AdaptiveCode& h, unsigned symbol) {
  std::string reversed;
  // Climbs until node 0, the root. child holds the bit-0 child of a node, so the other child gives
  // a 1.
  for (unsigned n = h.leaf[symbol]; n != 0; n = h.parent[n]) {
    reversed += (static_cast<int>(n) == h.child[h.parent[n]]) ? '0' : '1';
  }
  return std::string(reversed.rbegin(), reversed.rend());
}

// Everything the tree promises between symbols: weights in order, children
// adjacent with the bit-0 child higher, sums, back links, and each node's
// block led by the lowest-numbered node of its weight.
void expect_tree_sound(const AdaptiveCode& h) {
  std::vector<int> leaves_seen(AdaptiveCode::symbols, 0);
  for (unsigned n = 0; n < AdaptiveCode::nodes; ++n) {
    if (n > 0) {
      // Nodes are numbered from heaviest to lightest, the root being 0. A failed ASSERT leaves
      // this helper only; the calling test goes on.
      ASSERT_GE(h.weight[n - 1], h.weight[n]) << "node " << n;
    }
    if (h.child[n] < 0) {
      // A negative child marks a leaf. The complement, shifted right by one, is its symbol: -131
      // gives 130, then 65.
      unsigned symbol = static_cast<unsigned>(~h.child[n]) >> 1;
      ASSERT_LT(symbol, AdaptiveCode::symbols);
      ASSERT_EQ(h.leaf[symbol], n);
      ++leaves_seen[symbol];
    } else {
      unsigned zero = static_cast<unsigned>(h.child[n]);
      // Children come after their parent in number, so following child links cannot loop. The
      // bit-1 child is the node just below, zero - 1.
      ASSERT_GT(zero, n);
      ASSERT_LT(zero, AdaptiveCode::nodes);
      ASSERT_EQ(h.parent[zero], n);
      ASSERT_EQ(h.parent[zero - 1], n);
      ASSERT_EQ(h.weight[n], h.weight[zero] + h.weight[zero - 1]) << "node " << n;
    }
    if (n > 0) {
      unsigned lowest = n;
      while (lowest > 1 && h.weight[lowest - 1] == h.weight[n]) --lowest;
      ASSERT_NE(h.block[n], 0) << "node " << n;
      ASSERT_EQ(h.leader[h.block[n]], lowest) << "node " << n;
    }
  }
  // Together with the leaf check above, this shows that every symbol has exactly one leaf.
  for (int seen : leaves_seen) ASSERT_EQ(seen, 1);
  // The entry just past the last node must hold 0, a block number that no node from 1 on may have.
  ASSERT_EQ(h.block[AdaptiveCode::nodes], 0);
}

struct CodeCase {
  unsigned symbol;
  const char* code;
};

const CodeCase fresh_codes[] = {
    {65, "111001101"}, {256, "10001100"}, {0, "110001100"}, {313, "11000101"}, {255, "10001011"},
};

TEST(AdaptiveCode, FreshTreeCodes) {
  AdaptiveCode tree;
  tree.init();
  m10test::Method10Encoder encoder;
  for (const CodeCase& c : fresh_codes) {
    EXPECT_EQ(decoder_code(tree, c.symbol), c.code) << "symbol " << c.symbol;
    EXPECT_EQ(encoder.code_of(c.symbol), c.code) << "symbol " << c.symbol;
  }
  for (unsigned s = 0; s < AdaptiveCode::symbols; ++s) {
    // The lengths fill the code space exactly: 116 codes of 9 bits and 198 of 8 give 116/512 +
    // 396/512 = 1.
    std::size_t length = s < 116 ? 9 : 8;
    EXPECT_EQ(decoder_code(tree, s).size(), length) << "symbol " << s;
    EXPECT_EQ(encoder.code_of(s).size(), length) << "symbol " << s;
  }
  expect_tree_sound(tree);
}

TEST(AdaptiveCode, CodesAfterOneUpdate) {
  // After one count, symbol 0 has the shorter code that 313 has in the fresh tree.
  const CodeCase after_zero[] = {{0, "11000101"}, {1, "110001101"}};
  // Counting 65 must leave 256 with its fresh code.
  const CodeCase after_65[] = {{256, "10001100"}};
  struct Step {
    unsigned counted;
    const CodeCase* codes;
    std::size_t count;
  };
  const Step steps[] = {{0, after_zero, 2}, {65, after_65, 1}};
  for (const Step& step : steps) {
    // A new tree and a new encoder for each step, so that one step's count does not reach the
    // next.
    AdaptiveCode tree;
    tree.init();
    tree.update(step.counted);
    m10test::Method10Encoder encoder;
    encoder.symbol(step.counted);
    for (std::size_t i = 0; i < step.count; ++i) {
      const CodeCase& c = step.codes[i];
      EXPECT_EQ(decoder_code(tree, c.symbol), c.code)
          << "after " << step.counted << ", symbol " << c.symbol;
      EXPECT_EQ(encoder.code_of(c.symbol), c.code)
          << "after " << step.counted << ", symbol " << c.symbol;
    }
    expect_tree_sound(tree);
  }
}

TEST(AdaptiveCode, RebuildAtRootWeight32768) {
  for (unsigned symbol : {0u, 65u, 313u}) {
    AdaptiveCode tree;
    tree.init();
    m10test::Method10Encoder encoder;
    // A fresh tree has 314 leaves of weight 1, so 32454 updates bring the root to exactly 32768
    // without a rebuild.
    for (int i = 0; i < 32454; ++i) {
      tree.update(symbol);
      encoder.symbol(symbol);
    }
    EXPECT_EQ(tree.weight[0], 32768);
    // The rebuild comes before this symbol is counted. Its leaf goes from 32455 to (32455 + 1) / 2
    // = 16228, then to 16229. The other 313 leaves stay at 1, so the root is 16229 + 313 = 16542.
    tree.update(symbol);
    encoder.symbol(symbol);
    EXPECT_EQ(tree.weight[0], 16542);
    EXPECT_EQ(tree.weight[tree.leaf[symbol]], 16229);
    // With 16229 of 16542 the leaf outweighs all others together, so it sits directly under the
    // root.
    EXPECT_EQ(decoder_code(tree, symbol), "1");
    EXPECT_EQ(encoder.root_weight(), 16542u);
    EXPECT_EQ(encoder.leaf_weight(symbol), 16229u);
    EXPECT_EQ(encoder.code_of(symbol), "1");
    expect_tree_sound(tree);
  }
}

TEST(AdaptiveCode, RebuildKeepsTheOrderOfLeaves) {
  std::mt19937 random(7);
  std::uniform_int_distribution<unsigned> few(0, 40);
  AdaptiveCode tree;
  tree.init();
  // Counts only multiples of 7 up to 280, so most leaves keep weight 1. The root reaches 314 +
  // 3000 = 3314, far from the limit, so no rebuild happens before the explicit one.
  for (int i = 0; i < 3000; ++i) tree.update(few(random) * 7);
  // Lists symbols in node order, heaviest leaf first; leaves of equal weight must keep their
  // places as well.
  auto leaf_order = [&tree] {
    std::vector<int> symbols;
    for (unsigned n = 0; n < AdaptiveCode::nodes; ++n) {
      if (tree.child[n] < 0) symbols.push_back(~tree.child[n] >> 1);
    }
    return symbols;
  };
  std::vector<int> before = leaf_order();
  std::vector<unsigned> halved(AdaptiveCode::symbols);
  for (unsigned s = 0; s < AdaptiveCode::symbols; ++s) {
    // Taken before the rebuild overwrites the weights. Halving rounds up, so a weight of 1 stays 1
    // and never becomes 0.
    halved[s] = (tree.weight[tree.leaf[s]] + 1u) / 2;
  }
  tree.rebuild();
  EXPECT_EQ(leaf_order(), before);
  for (unsigned s = 0; s < AdaptiveCode::symbols; ++s) {
    EXPECT_EQ(tree.weight[tree.leaf[s]], halved[s]) << "symbol " << s;
  }
  expect_tree_sound(tree);
}

// The block bookkeeping against the encoder's scan for the exchange partner,
// over skewed symbol sequences that pass several rebuilds.
TEST(AdaptiveCode, BlocksAgreeWithScanningForTheLeader) {
  for (unsigned seed : {1u, 2u, 3u}) {
    std::mt19937 random(seed);
    // Seed 3 draws mostly 0, 1 and 2, which gives a few very heavy leaves; the other seeds average
    // 49 and spread the counts more widely.
    std::geometric_distribution<unsigned> skewed(seed == 3 ? 0.5 : 0.02);
    AdaptiveCode tree;
    tree.init();
    m10test::Method10Encoder encoder;
    // The first rebuild comes at update 32455 and later ones at most 16384 updates apart, so each
    // seed passes at least three.
    for (int i = 0; i < 80000; ++i) {
      // 37 shares no factor with 314, so draws below 314 map to different symbols: with seed 3,
      // draws 0, 1 and 2 become 3, 40 and 77.
      unsigned symbol = (skewed(random) * 37 + seed) % AdaptiveCode::symbols;
      tree.update(symbol);
      encoder.symbol(symbol);
      // Comparing every code is slow, so it is done at intervals and once more after the last
      // update.
      if (i % 4999 == 0 || i == 79999) {
        for (unsigned s = 0; s < AdaptiveCode::symbols; ++s) {
          ASSERT_EQ(decoder_code(tree, s), encoder.code_of(s))
              << "seed " << seed << ", update " << i;
        }
        expect_tree_sound(tree);
      }
    }
  }
}

}  // namespace
