// The method-10 decoder on whole code streams: the decoder object alone for
// literals, copies and the end symbol and the window's edges, and as the
// decoder stage over the real input buffer (support/stage_rig.h) for the
// division of the stream into loads with the kept bytes.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "method10/window.h"
#include "support/m10_encoder.h"
#include "support/recording_expander.h"
#include "support/stage_rig.h"
#include "support/test_data.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using m10test::Method10Encoder;
using vok_test::random_bytes;
using vok_test::RigPlan;
using vok_test::run_method10_stage;

Bytes text_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Words drawn from a small vocabulary, lines of varying length.
Bytes text_like(std::size_t size, unsigned seed) {
  static const char* const words[] = {
      "the",     "window", "copy",   "of",    "a",    "position", "symbol", "tree", "weight",
      "block",   "leader", "and",    "bytes", "from", "archive",  "entry",  "is",   "to",
      "decoder", "stream", "output", "input", "kept", "load",     "with",   "in"};
  return vok_test::word_lines(size, seed, words, 11, "\r\n");
}

// The decoder object alone: the whole stream in one chunk that ends with the
// entry's data, the next header behind it.
Bytes decode_whole(const Bytes& stream) {
  auto decoder = std::make_unique<unvok::Method10Decoder>();
  Bytes work_area(unvok::Method10Decoder::work_area_bytes, 0xA5);
  Bytes in = stream;
  in.insert(in.end(), {0x1A, 0x00});
  if (in.size() > 0xFFFF)
    ADD_FAILURE() << "a stream of " << stream.size() << " bytes is no one load";
  Bytes mid_bytes(20000);
  unvok::MidBuffer mid{mid_bytes.data(), 0, 20000};
  vok_test::RecordingExpander next;
  decoder->begin_entry(work_area.data());
  const unvok::Chunk chunk{in.data(), 0, static_cast<std::uint16_t>(stream.size()),
                           static_cast<std::uint16_t>(in.size()), true};
  EXPECT_EQ(decoder->decode(chunk, mid, next), chunk.held) << "nothing is kept at the data's end";
  decoder->finish(mid, next);
  return next.output;
}

TEST(Method10Stream, FixedBitPatterns) {
  struct Case {
    const char* what;
    Bytes stream;
    Bytes output;
  };
  const Case cases[] = {
      {"end symbol alone", {0x8C}, {}},
      {"symbol 65, then the end", {0xE6, 0xC6, 0x00}, {0x41}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode_whole(c.stream), c.output) << c.what;
    // The test-side encoder writes exactly these bytes for that output.
    EXPECT_EQ(m10test::encode_method10(c.output), c.stream) << c.what;
  }
}

// The expected output of a copy by the ring rule: byte k repeats byte
// k - position - 1, and the 58 bytes before the entry's start are spaces.
TEST(Method10Stream, CopiesAtTheStartReachIntoTheSpaces) {
  struct Case {
    const char* what;
    std::string literals;
    unsigned length;
    unsigned position;
    std::string output;
  };
  const Case cases[] = {
      {"copy 1 back at the start", "", 3, 0, "   "},
      {"copy 58 back at the start", "", 5, 57, "     "},
      {"copy reaching from the spaces into the output", "xy", 6, 2, "xy xy xy"},
      {"copy of 59 with position 0", "Q", 59, 0, std::string(60, 'Q')},
  };
  for (const Case& c : cases) {
    Method10Encoder e;
    for (char ch : c.literals) e.literal(static_cast<std::uint8_t>(ch));
    e.copy(c.length, c.position);
    e.end();
    EXPECT_EQ(decode_whole(e.bytes()), text_of(c.output)) << c.what;
  }
}

TEST(Method10Stream, CopyAcrossTheWindowsEnd) {
  Bytes data = random_bytes(8190, 11);
  Method10Encoder e;
  for (auto b : data) e.literal(b);
  e.copy(10, 99);
  e.end();
  Bytes expected = data;
  for (int i = 0; i < 10; ++i) expected.push_back(expected[expected.size() - 100]);

  RigPlan plan;
  plan.finish = false;
  vok_test::RigResult held = run_method10_stage(e.bytes(), plan);
  // One whole block waits in mid_buf; the copy's last 8 bytes start the
  // next one.
  EXPECT_EQ(held.window_pos, 8u);
  EXPECT_TRUE(held.output.empty());
  EXPECT_EQ(held.waiting, Bytes(expected.begin(), expected.begin() + 8192));
  EXPECT_EQ(Bytes(held.window.begin(), held.window.begin() + 8),
            Bytes(expected.begin() + 8192, expected.end()));

  EXPECT_EQ(decode_whole(e.bytes()), expected);
}

TEST(Method10Stream, RoundTrips) {
  Bytes repetitive;
  for (int i = 0; i < 30000; ++i) repetitive.push_back(static_cast<std::uint8_t>("abcab"[i % 5]));
  Bytes one_long_run(20000, 0x90);
  struct Case {
    const char* what;
    Bytes data;
  };
  const Case cases[] = {
      {"empty", {}},
      {"one byte", {0x7F}},
      {"repetitive, long overlapping copies", repetitive},
      {"a run of one byte value", one_long_run},
      {"random, past several rebuilds", random_bytes(100000, 5)},
      {"text", text_like(300000, 9)},
  };
  for (const Case& c : cases) {
    Bytes stream = m10test::encode_method10(c.data);
    vok_test::RigResult result = run_method10_stage(stream);
    EXPECT_EQ(result.output, c.data) << c.what;
  }
}

TEST(Method10Stream, SmallMidBufferTakesBlocksInPieces) {
  Bytes data = text_like(50000, 3);
  Bytes stream = m10test::encode_method10(data);
  for (std::size_t capacity : {100u, 8191u, 8192u, 8193u}) {
    RigPlan plan;
    plan.mid_capacity = capacity;
    vok_test::RigResult result = run_method10_stage(stream, plan);
    EXPECT_EQ(result.output, data) << "mid_buf of " << capacity;
    EXPECT_LE(result.largest_piece, capacity);
  }
}

// Loads of every division give the same output; no more than three bytes are
// ever kept, and none when the entry's data ends inside the buffer.
TEST(Method10Stream, AnyDivisionIntoLoads) {
  Bytes data = text_like(4000, 21);
  data.insert(data.end(), 300, 'z');
  Bytes random_part = random_bytes(500, 22);
  data.insert(data.end(), random_part.begin(), random_part.end());
  Bytes stream = m10test::encode_method10(data);
  ASSERT_GT(stream.size(), 1000u);

  auto check = [&](const RigPlan& plan, const std::string& what) {
    vok_test::RigResult result = run_method10_stage(stream, plan);
    ASSERT_EQ(result.output, data) << what;
    for (std::size_t kept : result.kept) ASSERT_LE(kept, 3u) << what;
    ASSERT_EQ(result.kept.back(), 0u) << what;
  };
  for (std::size_t first = 1; first <= stream.size() + 2; ++first) {
    RigPlan plan;
    plan.load_sizes = {first, 0};
    check(plan, "first load of " + std::to_string(first) + " bytes");
  }
  for (std::size_t step : {1u, 2u, 3u, 4u, 7u}) {
    RigPlan plan;
    plan.load_sizes = {step};
    check(plan, "loads of " + std::to_string(step) + " bytes");
  }
  RigPlan uneven;
  uneven.load_sizes = {5, 1, 1, 2, 13, 3, 1, 64};
  uneven.lead = 0;
  check(uneven, "uneven loads");
}

// Streams that no encoder wrote decode without fault, to the same bytes for
// every division into loads up to their first end symbol. In one load
// decoding ends there; in several, the next load goes on after it.
TEST(Method10Stream, ArbitraryBytesDecodeAlikeInEveryDivision) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    Bytes stream = random_bytes(1 + (seed * 397) % 3000, seed);
    vok_test::RigResult whole = run_method10_stage(stream);
    for (std::vector<std::size_t> loads : {std::vector<std::size_t>{1}, {3, 5}, {64, 2}}) {
      RigPlan plan;
      plan.load_sizes = loads;
      vok_test::RigResult divided = run_method10_stage(stream, plan);
      ASSERT_GE(divided.output.size(), whole.output.size()) << "seed " << seed;
      ASSERT_EQ(Bytes(divided.output.begin(),
                      divided.output.begin() + static_cast<long>(whole.output.size())),
                whole.output)
          << "seed " << seed;
      for (std::size_t kept : divided.kept) ASSERT_LE(kept, 3u);
    }
  }
}

// The entry's data ends exactly where a load ends, the next header coming
// with the load after it: the last chunk is the rest of the entry, and the
// bits still in the bit buffer are decoded too.
TEST(Method10Stream, EntryEndingWithALoad) {
  Bytes repetitive;
  for (int i = 0; i < 3000; ++i)
    repetitive.push_back(static_cast<std::uint8_t>(i % 7 == 0 ? 'b' : 'a'));
  const Bytes samples[] = {text_like(3000, 12), repetitive, Bytes(5000, 'z')};
  for (const Bytes& data : samples) {
    Bytes stream = m10test::encode_method10(data);
    for (std::size_t first = 1; first < stream.size(); ++first) {
      RigPlan plan;
      plan.load_sizes = {first, stream.size() - first, 0};
      vok_test::RigResult result = run_method10_stage(stream, plan);
      ASSERT_EQ(result.output, data) << "first load of " << first << " of " << stream.size();
      ASSERT_EQ(result.kept.back(), 0u);
    }
  }
}

// The same with many different endings: copies with far positions (long
// codes) and short literals just before the end symbol.
TEST(Method10Stream, EntryEndingWithALoadAfterVariedSymbols) {
  std::mt19937 random(31);
  for (int trial = 0; trial < 300; ++trial) {
    Method10Encoder e;
    Bytes data;
    std::size_t symbols = 20 + random() % 200;
    for (std::size_t i = 0; i < symbols; ++i) {
      if (data.size() > 100 && random() % 3 == 0) {
        unsigned length = static_cast<unsigned>(3 + random() % 57);
        unsigned position =
            static_cast<unsigned>(random() % std::min<std::size_t>(data.size(), 4096));
        e.copy(length, position);
        for (unsigned k = 0; k < length; ++k) data.push_back(data[data.size() - position - 1]);
      } else {
        std::uint8_t byte = static_cast<std::uint8_t>(random() % 4 == 0 ? random() : 'e');
        e.literal(byte);
        data.push_back(byte);
      }
    }
    e.end();
    Bytes stream = e.bytes();
    RigPlan plan;
    plan.load_sizes = {stream.size() / 2, stream.size() - stream.size() / 2, 0};
    vok_test::RigResult result = run_method10_stage(stream, plan);
    ASSERT_EQ(result.output, data) << "trial " << trial;
    ASSERT_EQ(result.kept.back(), 0u) << "trial " << trial;
  }
}

TEST(Method10Stream, LastChunkInsideTheBufferKeepsNothing) {
  Bytes data = text_like(2000, 4);
  Bytes stream = m10test::encode_method10(data);
  // The last load holds the final one to three bytes of the data and the
  // next header behind them.
  for (std::size_t tail : {1u, 2u, 3u}) {
    RigPlan plan;
    plan.load_sizes = {stream.size() - tail, 0};
    vok_test::RigResult result = run_method10_stage(stream, plan);
    EXPECT_EQ(result.output, data) << tail;
    EXPECT_EQ(result.kept.back(), 0u) << tail;
  }
}

TEST(Method10Stream, DataEndingBeforeItsEndSymbol) {
  Bytes data = text_like(5000, 8);
  std::vector<m10test::SymbolEnd> ends;
  Bytes stream = m10test::encode_method10(data, &ends);
  for (std::size_t cut : {std::size_t{1}, std::size_t{2}, stream.size() / 2, stream.size() - 1}) {
    Bytes shortened(stream.begin(), stream.begin() + static_cast<long>(cut));
    // Output of the symbols whose bits lie in the first `bytes` bytes.
    auto whole_within = [&](std::size_t bytes) {
      std::size_t whole = 0;
      for (const m10test::SymbolEnd& end : ends) {
        if (end.bits <= 8 * bytes) whole = end.output;
      }
      return whole;
    };
    std::size_t whole = whole_within(cut);
    for (bool trailer : {true, false}) {
      RigPlan plan;
      if (!trailer) plan.trailer.clear();
      vok_test::RigResult result = run_method10_stage(shortened, plan);
      // Missing bits read as 0 and decoding stops after the symbol in
      // progress: at most one symbol follows the whole ones. Where the archive
      // itself ends with the data, up to three bytes are kept for a load that
      // never comes and are not decoded.
      std::size_t sure = trailer ? whole : whole_within(cut < 3 ? 0 : cut - 3);
      ASSERT_GE(result.output.size(), sure) << "cut at " << cut;
      EXPECT_LE(result.output.size(), whole + 59) << "cut at " << cut;
      EXPECT_EQ(Bytes(result.output.begin(), result.output.begin() + static_cast<long>(sure)),
                Bytes(data.begin(), data.begin() + static_cast<long>(sure)))
          << "cut at " << cut;
    }
  }
}

TEST(Method10Stream, TruncatedArchiveWithKeptBytes) {
  Bytes data = text_like(30000, 6);
  Bytes stream = m10test::encode_method10(data);
  int ended_with_kept_bytes = 0;
  for (std::size_t cut = stream.size() / 2; cut < stream.size() / 2 + 8; ++cut) {
    Bytes shortened(stream.begin(), stream.begin() + static_cast<long>(cut));
    RigPlan plan;
    plan.trailer.clear();
    plan.claimed_size = stream.size();
    plan.load_sizes = {1000};
    vok_test::RigResult result = run_method10_stage(shortened, plan);
    ASSERT_FALSE(result.kept.empty());
    ASSERT_LE(result.kept.back(), 3u);
    if (result.kept.back() > 0) ++ended_with_kept_bytes;
    // The kept bytes are never decoded; everything before them is right.
    ASSERT_LT(result.output.size(), data.size());
    EXPECT_EQ(result.output,
              Bytes(data.begin(), data.begin() + static_cast<long>(result.output.size())))
        << "cut at " << cut;
  }
  EXPECT_GT(ended_with_kept_bytes, 0);
}

}  // namespace
