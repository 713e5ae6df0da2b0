// The CRC-16 of the extracted data: its check value, and each form (tables,
// carry-less folding, the one chosen at run time) against the bit-by-bit one
// of the tests, split anywhere, at every length and alignment.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pipeline/crc16.h"
#include "pipeline/crc16_folding.h"
#include "support/archive_builder.h"
#include "support/test_data.h"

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

TEST(Crc, EveryFormAgreesAtEveryLengthAlignmentAndStartingValue) {
  const Bytes data = random_bytes(5000, 19);
  struct Form {
    const char* name;
    std::uint16_t (*update)(std::uint16_t, const std::uint8_t*, std::size_t);
  };
  const Form forms[] = {{"tables", unvok::crc_update_table},
                        {"folding", unvok::crc_update_folded},
                        {"chosen", unvok::crc_update}};
  const std::uint16_t starting_values[] = {0x0000, 0xFFFF, 0x9C2B};
  std::vector<std::size_t> sizes;
  for (std::size_t size = 0; size <= 300; ++size) sizes.push_back(size);
  for (std::size_t size : {511, 512, 513, 4095, 4096, 4097, 4984}) sizes.push_back(size);
  for (const Form& form : forms) {
    for (std::size_t start = 0; start < 16; ++start) {
      for (std::size_t size : sizes) {
        for (std::uint16_t crc : starting_values) {
          ASSERT_EQ(form.update(crc, data.data() + start, size),
                    crc16(data.data() + start, size, crc))
              << form.name << ", start " << start << ", size " << size << ", crc " << crc;
        }
      }
    }
  }
  if (!unvok::crc_folding_available()) {
    GTEST_SKIP() << "no carry-less multiplication here: the folding form ran as the table form";
  }
}

}  // namespace
}  // namespace vok_test
