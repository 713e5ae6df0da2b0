// The LZW decoder object alone: a recording expander takes its output, the
// compressed data is handed over in loads of several sizes, and the output is
// compared with the original bytes or with results worked out by hand from
// the code-stream rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/lzw_encoder.h"
#include "support/lzw_harness.h"
#include "support/test_data.h"

namespace {

using vok_test::Bytes;
using vok_test::lzw_clear;
using vok_test::LzwHarness;
using vok_test::prose;
using vok_test::random_bytes;
using vok_test::with_width_byte;

constexpr std::size_t all_at_once = 0;
// Outputs longer than this make the decoder slide its history.
constexpr std::size_t history_bytes = unvok::LzwDecoder::history_bytes;
const std::size_t chunk_sizes[] = {1, 2, 3, 7, all_at_once};

Bytes hex(std::initializer_list<int> values) {
  Bytes bytes;
  for (int v : values) bytes.push_back(static_cast<std::uint8_t>(v));
  return bytes;
}

struct FixedCase {
  const char* what;
  std::uint16_t max_code_bits;
  Bytes data;
  Bytes expected;
};

// Streams whose output follows from the code-stream rules by hand.
const FixedCase fixed_cases[] = {
    {"width byte 12, codes 65 66 67", 0, hex({0x0C, 0x41, 0x84, 0x0C, 0x01}),
     hex({0x41, 0x42, 0x43})},
    {"method 9, codes 65 66 67", 13, hex({0x41, 0x84, 0x0C, 0x01}), hex({0x41, 0x42, 0x43})},
    {"codes 97 98 257 259, the last one being defined", 13, hex({0x61, 0xC4, 0x04, 0x1C, 0x08}),
     hex({0x61, 0x62, 0x61, 0x62, 0x61, 0x62, 0x61})},
    // 65 66 clear at 9 bits, 45 passed-over bits set to 1, then 67 68 at
    // the next group's start; the last six bits are a partial code.
    {"clear code as the third code of a group", 13,
     hex({0x41, 0x84, 0x00, 0xFC, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x43, 0x88, 0x00}),
     hex({0x41, 0x42, 0x43, 0x44})},
    {"no data at all", 13, {}, {}},
    {"width byte only", 0, hex({0x0D}), {}},
    {"a partial first code", 13, hex({0x41}), {}},
};

TEST(LzwDecoder, FixedStreamsDecodeInEveryChunking) {
  LzwHarness h;
  for (const FixedCase& c : fixed_cases) {
    for (std::size_t chunk : chunk_sizes) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(h.decode(c.data, c.max_code_bits, chunk), c.expected);
      EXPECT_FALSE(h.decoder.bad_code());
      EXPECT_FALSE(h.decoder.bad_width());
    }
  }
}

TEST(LzwDecoder, EverySplitIntoTwoLoadsGivesTheSameBytes) {
  LzwHarness h;
  const Bytes original = random_bytes(2500, 256, 7);
  vok_test::LzwEncodeOptions options;
  options.max_width = 12;
  options.clear_every = 1801;  // a clear code as the second code of a 12-bit pair
  options.skip_filler = 0xA5;
  const std::vector<unsigned> codes = vok_test::lzw_codes(original, options);
  ASSERT_GT(codes.size(), 2000u);
  ASSERT_EQ(codes[1801], lzw_clear);
  const Bytes stream = vok_test::lzw_pack(codes, {12, 0xA5});
  const Bytes data = with_width_byte(12, stream);
  for (std::size_t split = 0; split <= data.size(); ++split) {
    SCOPED_TRACE("split at " + std::to_string(split));
    ASSERT_EQ(h.decode_split(data, 0, {split}), original);
  }
}

struct CodeCase {
  const char* what;
  std::vector<unsigned> codes;
  Bytes expected;
  bool bad_code;
};

// Crafted code sequences; outputs worked out by hand from the rules.
const CodeCase code_cases[] = {
    {"first code equal to next_code", {257}, {}, true},
    {"code equal to next_code right after a clear",
     {65, lzw_clear, 257, 66},
     hex({0x41, 0x42}),
     true},
    // 257 is the entry being defined: "x" followed by its own first byte.
    {"code being defined right after the first code", {120, 257}, hex({0x78, 0x78, 0x78}), false},
    // 400 is beyond the table: no output, 258 = "B" + last first byte "B",
    // prev_code becomes 0, so 258 "BB" defines 259 = 00 "B".
    {"code beyond the table",
     {65, 66, 400, 258, 259},
     hex({0x41, 0x42, 0x42, 0x42, 0x00, 0x42}),
     true},
    // After 400, prev_code is 0: 259 is the entry being defined, 00 00.
    {"code being defined right after a code beyond the table",
     {65, 66, 400, 259},
     hex({0x41, 0x42, 0x00, 0x00}),
     true},
    {"code beyond the table as the first code", {300, 65}, hex({0x41}), true},
    {"clear codes in a row", {lzw_clear, lzw_clear, 65, lzw_clear, 66}, hex({0x41, 0x42}), false},
};

TEST(LzwDecoder, CraftedCodesFollowTheRules) {
  LzwHarness h;
  for (const CodeCase& c : code_cases) {
    const Bytes data = vok_test::lzw_pack(c.codes);
    for (std::size_t chunk : chunk_sizes) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(h.decode(data, 13, chunk), c.expected);
      EXPECT_EQ(h.decoder.bad_code(), c.bad_code);
      EXPECT_FALSE(h.decoder.bad_width());
    }
  }
}

struct RoundTripCase {
  const char* what;
  Bytes original;
  vok_test::LzwEncodeOptions options;
};

std::vector<RoundTripCase> round_trip_cases() {
  std::vector<RoundTripCase> cases;
  const Bytes text = prose(60000, 1);
  const Bytes noise = random_bytes(40000, 256, 2);
  const Bytes short_noise = random_bytes(5000, 256, 9);  // 1792 codes reach 12 bits
  const Bytes runs = random_bytes(30000, 2, 3);
  for (unsigned width = 9; width <= 13; ++width) {
    cases.push_back({"text", text, {width, 0, 0, 0}});
    cases.push_back({"noise, cleared when full", noise, {width, 0, 1, 0}});
    cases.push_back({"runs, full table kept", runs, {width, 0, 0, 0xFF}});
  }
  // Clear codes at every place of a group and of a 12-bit pair.
  for (std::size_t every : {1, 2, 3, 7, 8, 9, 1792, 1793, 1794, 1795, 1799, 1800}) {
    cases.push_back({"noise, clear codes placed", short_noise, {13, every, 0, 0xFF}});
    cases.push_back({"noise at 12 bits, clear codes placed", short_noise, {12, every, 0, 0x5A}});
  }
  cases.push_back({"noise, full table for a while", noise, {13, 0, 3000, 0}});
  // The decoder copies strings from its history of recent output. Text fills
  // the table, noise under the full table moves the history far past it, and
  // the same text again uses entries whose strings have left the history.
  Bytes far_apart = prose(150000, 10);
  const Bytes far_noise = random_bytes(history_bytes, 256, 11);
  far_apart.insert(far_apart.end(), far_noise.begin(), far_noise.end());
  far_apart.insert(far_apart.end(), far_apart.begin(), far_apart.begin() + 150000);
  cases.push_back({"text, noise, the same text, full table kept", far_apart, {13, 0, 0, 0}});
  cases.push_back(
      {"long runs past several history slides", random_bytes(3 * history_bytes, 2, 12), {12, 0, 0, 0}});
  cases.push_back({"one byte", hex({0x7E}), {13, 0, 0, 0}});
  cases.push_back({"one long run", Bytes(50000, 0x20), {13, 0, 0, 0}});
  return cases;
}

TEST(LzwDecoder, EncodedStreamsRoundTripInEveryChunking) {
  LzwHarness h;
  for (const RoundTripCase& c : round_trip_cases()) {
    const Bytes stream = vok_test::lzw_encode(c.original, c.options);
    const Bytes method8 = with_width_byte(c.options.max_width, stream);
    for (std::size_t chunk : chunk_sizes) {
      SCOPED_TRACE(std::string(c.what) + ", width " + std::to_string(c.options.max_width) +
                   ", clear every " + std::to_string(c.options.clear_every) + ", chunk " +
                   std::to_string(chunk));
      ASSERT_EQ(h.decode(method8, 0, chunk), c.original);
      ASSERT_FALSE(h.decoder.bad_code());
      if (c.options.max_width == 13) {
        ASSERT_EQ(h.decode(stream, 13, chunk), c.original);
      }
    }
  }
}

// A code for the entry being defined by that very step takes its place (the
// previous string's) before its string is written; when that write slides
// the history, the place must move with it, or the string is copied from the
// old offset and its last byte is whatever lay behind it there. Long runs,
// and clear codes that keep the table from filling, bring such codes to the
// slides of long outputs.
TEST(LzwDecoder, EntryBeingDefinedKeepsItsPlaceWhenTheHistorySlides) {
  LzwHarness h;
  vok_test::LzwEncodeOptions cleared;
  cleared.clear_every = 300;
  const struct {
    const char* what;
    Bytes original;
    vok_test::LzwEncodeOptions options;
  } cases[] = {
      {"long runs", vok_test::runs(3 * history_bytes, 9), {}},
      {"three letters, cleared often", random_bytes(3 * history_bytes, 3, 9), cleared},
  };
  for (const auto& c : cases) {
    for (std::size_t chunk : {std::size_t{7}, all_at_once}) {
      SCOPED_TRACE(std::string(c.what) + ", chunk " + std::to_string(chunk));
      ASSERT_EQ(h.decode(vok_test::lzw_encode(c.original, c.options), 13, chunk), c.original);
    }
  }
}

// The same at a slide placed by hand: "A", then "B" until the history lacks
// one byte of being full, a clear code, "A" once more (which fills it but for
// one byte) and 257, the entry being defined: "AA", which slides the history.
// Left at its old offset, its place would give "AB".
TEST(LzwDecoder, EntryBeingDefinedAtTheFirstSlideKeepsItsPlace) {
  LzwHarness h;
  std::vector<unsigned> codes{'A'};
  Bytes original{'A'};
  while (original.size() < history_bytes - 2) {
    // Clear codes keep the table from filling, so that 257 can follow.
    if (codes.size() % 1000 == 0) codes.push_back(lzw_clear);
    codes.push_back('B');
    original.push_back('B');
  }
  codes.insert(codes.end(), {lzw_clear, 'A', 257});
  original.insert(original.end(), {'A', 'A', 'A'});
  const Bytes data = vok_test::lzw_pack(codes);
  for (std::size_t chunk : {std::size_t{7}, all_at_once}) {
    SCOPED_TRACE("chunk " + std::to_string(chunk));
    ASSERT_EQ(h.decode(data, 13, chunk), original);
    EXPECT_FALSE(h.decoder.bad_code());
  }
}

TEST(LzwDecoder, SmallMidBufferIsHandedOnBeforeAStringWouldNotFit) {
  LzwHarness h;
  const Bytes original = random_bytes(20000, 16, 4);  // strings of a few bytes
  const Bytes data = vok_test::lzw_encode(original);
  for (unsigned capacity : {24u, 25u, 64u, 1000u}) {
    SCOPED_TRACE("mid_capacity " + std::to_string(capacity));
    h.mid_capacity = capacity;
    ASSERT_EQ(h.decode(data, 13, 7), original);
    ASSERT_GT(h.hand_overs.size(), 1u);
    for (std::size_t i = 0; i < h.hand_overs.size(); ++i) {
      // Each string is written only when it and one more byte fit.
      ASSERT_LE(h.hand_overs[i], capacity - 2) << "hand-over " << i;
      ASSERT_GT(h.hand_overs[i], 0u) << "hand-over " << i;
    }
    EXPECT_TRUE(h.mid_guard_intact());
  }
}

TEST(LzwDecoder, StaleTableEntriesOfAnEarlierEntryAreNotUsed) {
  LzwHarness h;
  const Bytes first = random_bytes(30000, 256, 5);
  const Bytes second = prose(20000, 6);
  EXPECT_EQ(h.decode(vok_test::lzw_encode(first), 13, all_at_once), first);
  // The damaged entry leaves bad_code; the next entry starts clean.
  EXPECT_EQ(h.decode(vok_test::lzw_pack({65, 500}), 13, all_at_once), hex({0x41}));
  EXPECT_TRUE(h.decoder.bad_code());
  EXPECT_EQ(h.decode(vok_test::lzw_encode(second), 13, 3), second);
  EXPECT_FALSE(h.decoder.bad_code());
}

TEST(LzwDecoder, GarbageDecodesAlikeInEveryChunking) {
  LzwHarness h;
  for (unsigned seed = 1; seed <= 12; ++seed) {
    Bytes data = random_bytes(2500, 256, 100 + seed);
    data[0] = static_cast<std::uint8_t>(9 + seed % 5);  // a usable width byte
    for (unsigned max_code_bits : {0u, 13u}) {
      SCOPED_TRACE("seed " + std::to_string(seed) + ", max_code_bits " +
                   std::to_string(max_code_bits));
      const Bytes whole = h.decode(data, max_code_bits, all_at_once);
      const bool bad_code = h.decoder.bad_code();
      const bool bad_width = h.decoder.bad_width();
      for (std::size_t chunk : {1, 3, 7}) {
        ASSERT_EQ(h.decode(data, max_code_bits, chunk), whole) << "chunk " << chunk;
        ASSERT_EQ(h.decoder.bad_code(), bad_code);
        ASSERT_EQ(h.decoder.bad_width(), bad_width);
        ASSERT_TRUE(h.mid_guard_intact());
      }
    }
  }
}

// The width byte is outside 9 to 13: the decoder passes the data over. (The
// messages and the failed run are the stage's, checked in lzw_extract_test.)
TEST(LzwDecoder, BadWidthPassesTheDataOver) {
  LzwHarness h;
  const Bytes stream = vok_test::lzw_encode(prose(5000, 8));
  for (int width_byte : {0, 8, 14, 255}) {
    for (std::size_t chunk : chunk_sizes) {
      SCOPED_TRACE("width byte " + std::to_string(width_byte) + ", chunk " + std::to_string(chunk));
      EXPECT_EQ(h.decode(with_width_byte(static_cast<unsigned>(width_byte), stream), 0, chunk),
                Bytes{});
      EXPECT_TRUE(h.decoder.bad_width());
      EXPECT_FALSE(h.decoder.bad_code());
      EXPECT_TRUE(h.hand_overs.empty());
    }
  }
}

}  // namespace
