// The fixed position code of method 10: its look-up table against the code
// patterns of the format and the test-side encoder's codes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "method10/bit_input.h"
#include "method10/position_code.h"
#include "support/m10_encoder.h"

namespace {

struct PositionCase {
  unsigned upper;
  const char* code;
};

// The rows' first and last codes of the position code table.
const PositionCase position_cases[] = {
    {0, "000"},      {1, "0010"},      {3, "0100"},      {4, "01010"},
    {11, "10001"},   {12, "100100"},   {23, "101111"},   {24, "1100000"},
    {47, "1110111"}, {48, "11110000"}, {63, "11111111"},
};

TEST(PositionCode, LookupTableHoldsTheCanonicalCodes) {
  unvok::PositionCode positions;
  positions.build();
  for (const PositionCase& c : position_cases) {
    std::string code = c.code;
    unsigned length = static_cast<unsigned>(code.size());
    unsigned top = static_cast<unsigned>(std::stoul(code, nullptr, 2)) << (8 - length);
    for (unsigned k = 0; k < (1u << (8 - length)); ++k) {
      unsigned entry = positions.lookup[top + k];
      EXPECT_EQ(entry & 0xFF, c.upper) << code;
      EXPECT_EQ(entry >> 8, length) << code;
    }
    EXPECT_EQ(positions.code_length[c.upper], length);
    EXPECT_EQ(m10test::Method10Encoder::position_code(c.upper), code);
  }
}

TEST(PositionCode, EveryTableEntryBeginsWithTheCodeOfItsValue) {
  unvok::PositionCode positions;
  positions.build();
  for (unsigned i = 0; i < 256; ++i) {
    unsigned entry = positions.lookup[i];
    unsigned upper = entry & 0xFF;
    ASSERT_LT(upper, 64u);
    std::string code = m10test::Method10Encoder::position_code(upper);
    ASSERT_EQ(code.size(), entry >> 8);
    std::string bits;
    for (int b = 7; b >= 0; --b) bits += ((i >> b) & 1) ? '1' : '0';
    EXPECT_EQ(bits.substr(0, code.size()), code) << "entry " << i;
  }
}

// Positions read from a bit stream: the code of the upper six bits, then the
// lower six bits plain, and the next position right behind.
TEST(PositionCode, DecodesPositionsFromTheBitInput) {
  struct Case {
    unsigned position;
    const char* bits;
  };
  const Case cases[] = {
      {0,
       "000"
       "000000"},
      {63,
       "000"
       "111111"},
      {810,
       "100100"
       "101010"},
      {4032,
       "11111111"
       "000000"},
      {4095,
       "11111111"
       "111111"},
  };
  unvok::PositionCode positions;
  positions.build();
  for (const Case& first : cases) {
    for (const Case& second : cases) {
      const std::string bits = std::string(first.bits) + second.bits;
      std::vector<std::uint8_t> bytes((bits.size() + 7) / 8 + 3, 0);
      for (std::size_t i = 0; i < bits.size(); ++i) {
        if (bits[i] == '1')
          bytes[i / 8] = static_cast<std::uint8_t>(bytes[i / 8] | (0x80 >> (i % 8)));
      }
      unvok::BitInput in;
      in.begin_entry();
      in.start({bytes.data(), 0, static_cast<std::uint16_t>(bytes.size()),
                static_cast<std::uint16_t>(bytes.size()), true});
      EXPECT_EQ(positions.decode(in), first.position) << bits;
      EXPECT_EQ(positions.decode(in), second.position) << bits;
      EXPECT_FALSE(in.stopped()) << bits;
    }
  }
}

}  // namespace
