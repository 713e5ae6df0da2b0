// The pipeline stages on their own: the CRC-16, the run-length expander and
// pass_through, fed through a recording check stage.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pipeline/crc16.h"
#include "pipeline/rle.h"
#include "record.h"
#include "support/archive_builder.h"

namespace vok_test {
namespace {

using unvok::state;

std::vector<std::uint8_t> checked;   // everything handed to the check stage
std::vector<std::size_t> flushes;    // out_count at each hand-over

void record_check() {
  auto& p = state.pipe;
  checked.insert(checked.end(), p.out_buf, p.out_buf + p.out_count);
  flushes.push_back(p.out_count);
  p.out_count = 0;
}
void nothing() {}

// An expander over a fresh record with an output buffer of out_capacity bytes.
struct Expander {
  std::vector<std::uint8_t> out;
  std::vector<std::uint8_t> mid;

  explicit Expander(std::uint16_t out_capacity, std::uint8_t last_byte = 0)
      : out(out_capacity), mid(20000) {
    unvok::reset_state();
    checked.clear();
    flushes.clear();
    auto& p = state.pipe;
    p.out_buf = out.data();
    p.out_capacity = out_capacity;
    p.mid.data = mid.data();
    p.mid.capacity = 20000;
    for (auto& slot : p.current.slot) slot = nothing;
    p.current.slot[unvok::process_check] = record_check;
    p.current.slot[unvok::finish_check] = nothing;
    state.pipe.last_byte = last_byte;
    unvok::rle_init();
  }

  void feed(const Bytes& piece) {
    if (!piece.empty()) std::memcpy(state.pipe.mid.data, piece.data(), piece.size());
    state.pipe.mid.count = static_cast<std::uint16_t>(piece.size());
    unvok::rle_process();
    EXPECT_EQ(state.pipe.mid.count, 0);
  }

  Bytes finish() {
    unvok::rle_finish();
    return checked;
  }
};

TEST(Crc, CheckValueAndAgreementWithTheBitwiseForm) {
  const Bytes digits = to_bytes("123456789");
  EXPECT_EQ(unvok::crc_update(0, digits.data(), digits.size()), 0xBB3D);
  const Bytes data = [] {
    Bytes b(1000);
    std::uint32_t s = 5;
    for (auto& x : b) x = static_cast<std::uint8_t>((s = s * 69069 + 1) >> 24);
    return b;
  }();
  for (std::size_t start : {0, 1, 3, 7}) {
    for (std::size_t size : {0, 1, 7, 8, 9, 15, 16, 17, 63, 500, 993}) {
      // In one call and continued across a split anywhere, at any alignment.
      const std::uint16_t whole = crc16(data.data() + start, size);
      EXPECT_EQ(unvok::crc_update(0, data.data() + start, size), whole) << start << " " << size;
      const std::uint16_t first = unvok::crc_update(0, data.data() + start, size / 3);
      const std::uint16_t both =
          unvok::crc_update(first, data.data() + start + size / 3, size - size / 3);
      EXPECT_EQ(both, whole) << start << " " << size;
    }
  }
}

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
    for (std::size_t f : flushes) EXPECT_LE(f, capacity - 4u);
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
    std::size_t literals;     // 'A' bytes before the tail
    Bytes tail;
    std::vector<std::size_t> flushes;
  };
  const Case cases[] = {
      {"literal reaching the limit", limit, {}, {limit}},
      {"literal one short of it", limit - 1, {}, {limit - 1}},
      {"one more after the limit", limit, {'B'}, {limit, 1}},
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
    EXPECT_EQ(flushes, c.flushes);
  }
}

TEST(PassThrough, NearlyFullMidBufferGoesOutInPiecesOfTheOutputBuffer) {
  Expander e(5500);
  const Bytes data = [] {
    Bytes b(19999);
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i * 7);
    return b;
  }();
  std::memcpy(state.pipe.mid.data, data.data(), data.size());
  state.pipe.mid.count = static_cast<std::uint16_t>(data.size());
  unvok::pass_through();
  EXPECT_EQ(state.pipe.mid.count, 0);
  EXPECT_EQ(state.pipe.out_count, 0);
  EXPECT_EQ(checked, data);
  EXPECT_EQ(flushes, (std::vector<std::size_t>{5500, 5500, 5500, 3499}));
}

}  // namespace
}  // namespace vok_test
