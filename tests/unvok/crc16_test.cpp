// The CRC-16 of the extracted data: its check value, and the eight-bytes-a-step
// form against the bit-by-bit one of the tests, split anywhere.
#include <gtest/gtest.h>

#include <cstdint>

#include "pipeline/crc16.h"
#include "support/archive_builder.h"

namespace vok_test {
namespace {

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

}  // namespace
}  // namespace vok_test
