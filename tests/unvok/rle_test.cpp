// The run-length expander object and the pass-through of method 9, fed
// through a recording check stage.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "pipeline/rle.h"
#include "support/archive_builder.h"

namespace vok_test {
namespace {

// The stage after the expander: records every byte and the size of each
// hand-over, and empties the buffer.
class RecordingCheck final : public unvok::CheckStage {
 public:
  void check(unvok::OutBuffer& out) override {
    checked.insert(checked.end(), out.data, out.data + out.count);
    flushes.push_back(out.count);
    out.count = 0;
  }
  Bytes checked;                     // everything handed to the check stage
  std::vector<std::size_t> flushes;  // out.count at each hand-over
};

// An expander object with an output buffer of out_capacity bytes.
struct Expander {
  Bytes out_bytes;
  Bytes mid_bytes;
  unvok::OutBuffer out;
  unvok::MidBuffer mid;
  unvok::RunLengthExpander rle;
  RecordingCheck check;
  const std::vector<std::size_t>& flushes = check.flushes;

  explicit Expander(std::uint16_t out_capacity, std::uint8_t last_byte = 0)
      : out_bytes(out_capacity),
        mid_bytes(20000),
        out{out_bytes.data(), 0, out_capacity},
        mid{mid_bytes.data(), 0, 20000} {
    rle.set_last_byte(last_byte);
    rle.begin_entry();
  }

  void feed(const Bytes& piece) {
    if (!piece.empty()) std::memcpy(mid.data, piece.data(), piece.size());
    mid.count = static_cast<std::uint16_t>(piece.size());
    rle.expand(mid, out, check);
    EXPECT_EQ(mid.count, 0);
  }

  Bytes finish() {
    rle.finish(out, check);
    EXPECT_EQ(out.count, 0);
    return check.checked;
  }
};

TEST(RunLength, ExpandsTheCodingExamples) {
  struct Case {
    Bytes in;
    Bytes out;
  };
  const Case cases[] = {
      {{0x41, 0x90, 0x05}, {0x41, 0x41, 0x41, 0x41, 0x41}},
      {{0x90, 0x00}, {0x90}},
      {{0x90, 0x00, 0x90, 0x03}, {0x90, 0x90, 0x90}},
      {{0x41, 0x90, 0x01}, {0x41}},
      {{0x41, 0x90, 0x00, 0x42}, {0x41, 0x90, 0x42}},
      {{0x41, 0x90, 0x03, 0x90, 0x02}, {0x41, 0x41, 0x41, 0x41}},
      {{0x41, 0x90, 0xFF}, Bytes(255, 0x41)},
      {{0x41, 0x42, 0x43, 0x90, 0x03, 0x44}, {0x41, 0x42, 0x43, 0x43, 0x43, 0x44}},
      {{0x41, 0x90}, {0x41}},  // a marker still pending at the finish is dropped
  };
  for (const Case& c : cases) {
    // Whole, and split at every position, so a marker and its count may
    // arrive in different pieces.
    for (std::size_t split = 0; split <= c.in.size(); ++split) {
      SCOPED_TRACE(split);
      Expander e(40000);
      e.feed(Bytes(c.in.begin(), c.in.begin() + static_cast<std::ptrdiff_t>(split)));
      e.feed(Bytes(c.in.begin() + static_cast<std::ptrdiff_t>(split), c.in.end()));
      EXPECT_EQ(e.finish(), c.out);
    }
  }
}

// Literal stretches of every length from 0 to 99 bytes, each ended by a
// marker pair (a run or a literal 90), fed in pieces of several sizes
// (markers then fall at every position of the 32-byte scan steps and at the
// ends of pieces), with both output buffer sizes, so the limit cuts the
// stretches at many places too.
TEST(RunLength, LiteralStretchesOfEveryLengthAroundTheScanSteps) {
  Bytes original;
  for (std::size_t length = 0; length < 100; ++length) {
    for (std::size_t i = 0; i < length; ++i) {
      original.push_back(static_cast<std::uint8_t>(0x91 + (length * 7 + i) % 100));
    }
    if (length % 2 == 0) {
      original.insert(original.end(), 3 + length % 5, static_cast<std::uint8_t>(length));
    } else {
      original.push_back(0x90);
    }
  }
  Bytes repeated;
  for (int copy = 0; copy < 20; ++copy)
    repeated.insert(repeated.end(), original.begin(), original.end());
  const Bytes coded = rle_encode(repeated);
  for (std::uint16_t capacity : {std::uint16_t{5500}, std::uint16_t{40000}}) {
    for (std::size_t piece :
         {std::size_t{1}, std::size_t{31}, std::size_t{32}, std::size_t{33}, std::size_t{20000}}) {
      SCOPED_TRACE(testing::Message() << "capacity " << capacity << ", piece " << piece);
      Expander e(capacity);
      for (std::size_t at = 0; at < coded.size(); at += piece) {
        const std::size_t n = std::min(piece, coded.size() - at);
        e.feed(Bytes(coded.begin() + static_cast<std::ptrdiff_t>(at),
                     coded.begin() + static_cast<std::ptrdiff_t>(at + n)));
      }
      EXPECT_EQ(e.finish(), repeated);
      for (std::size_t f : e.flushes) EXPECT_LE(f, capacity - 4u);
    }
  }
}

TEST(RunLength, RunAtTheStartRepeatsTheKeptLastByte) {
  Expander e(40000, 0x7E);
  e.feed({0x90, 0x04});
  EXPECT_EQ(e.finish(), Bytes(3, 0x7E));
}

TEST(RunLength, ShortOutputBufferFlushesBeforeTheLimitAndMatchesTheLongOne) {
  const Bytes original = [] {
    Bytes b;
    for (int i = 0; i < 400; ++i) {
      b.insert(b.end(), static_cast<std::size_t>(1 + (i * 37) % 255),
               static_cast<std::uint8_t>(i % 3 == 0 ? 0x90 : i));
    }
    return b;
  }();
  const Bytes coded = rle_encode(original);
  for (std::uint16_t capacity : {std::uint16_t{5500}, std::uint16_t{40000}}) {
    SCOPED_TRACE(capacity);
    Expander e(capacity);
    for (std::size_t at = 0; at < coded.size(); at += 20000) {
      const std::size_t n = std::min<std::size_t>(20000, coded.size() - at);
      e.feed(Bytes(coded.begin() + static_cast<std::ptrdiff_t>(at),
                   coded.begin() + static_cast<std::ptrdiff_t>(at + n)));
    }
    EXPECT_EQ(e.finish(), original);
    for (std::size_t f : e.flushes) EXPECT_LE(f, capacity - 4u);
  }
}

// The hand-over points at the limit of out_capacity - 4 (5496 here): a
// literal that fills the buffer to the limit hands it on at once; a marker
// pair hands it on first when the bytes already there, the bytes it adds and
// two more would reach the limit.
TEST(RunLength, HandsTheOutputOnExactlyAtTheLimitRules) {
  constexpr std::size_t limit = 5496;
  struct Case {
    const char* what;
    std::size_t literals;  // 'A' bytes before the tail
    Bytes tail;
    std::vector<std::size_t> flushes;
  };
  const Case cases[] = {
      {"literal reaching the limit", limit, {}, {limit}},
      {"literal one short of it", limit - 1, {}, {limit - 1}},
      {"one more after the limit", limit, {'B'}, {limit, 1}},
      {"literals past twice the limit", 2 * limit + 7, {}, {limit, limit, 7}},
      {"run whose end plus two reaches it", limit - 3, {0x90, 0x02}, {limit - 3, 1}},
      {"run one byte below", limit - 4, {0x90, 0x02}, {limit - 3}},
      {"long run at the limit", limit - 256, {0x90, 0xFF}, {limit - 256, 254}},
      {"long run just below", limit - 257, {0x90, 0xFF}, {limit - 3}},
      {"literal 90 reaching it", limit - 2, {0x90, 0x00}, {limit - 2, 1}},
      {"literal 90 below", limit - 3, {0x90, 0x00}, {limit - 2}},
      {"empty run still checks", limit - 2, {0x90, 0x01}, {limit - 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Expander e(5500);
    Bytes in(c.literals, 'A');
    in.insert(in.end(), c.tail.begin(), c.tail.end());
    e.feed(in);
    Bytes expected(c.literals, 'A');
    if (c.tail == Bytes{'B'}) expected.push_back('B');
    if (c.tail.size() == 2 && c.tail[1] == 0) expected.push_back(0x90);
    if (c.tail.size() == 2 && c.tail[1] > 0) expected.insert(expected.end(), c.tail[1] - 1u, 'A');
    EXPECT_EQ(e.finish(), expected);
    EXPECT_EQ(e.flushes, c.flushes);
  }
}

TEST(PassThrough, NearlyFullMidBufferGoesOutInPiecesOfTheOutputBuffer) {
  Expander e(5500);
  const Bytes data = [] {
    Bytes b(19999);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
  }();
  std::memcpy(e.mid.data, data.data(), data.size());
  e.mid.count = static_cast<std::uint16_t>(data.size());
  unvok::expand_plain(e.mid, e.out, e.check);
  EXPECT_EQ(e.mid.count, 0);
  EXPECT_EQ(e.out.count, 0);
  EXPECT_EQ(e.check.checked, data);
  EXPECT_EQ(e.flushes, (std::vector<std::size_t>{5500, 5500, 5500, 3499}));
}

}  // namespace
}  // namespace vok_test
