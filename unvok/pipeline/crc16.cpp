/*
 * Builds eight CRC tables at compile time and uses them to advance a CRC eight bytes a step, the
 * last few bytes singly. The general entry point chooses between this form and the folding one at
 * each call.
 */
#include "pipeline/crc16.h"

#include <array>

#include "pipeline/crc16_folding.h"

namespace unvok {

namespace {

using CrcTables = std::array<std::array<std::uint16_t, 256>, 8>;

// tables[0] is the classic byte table; tables[k][b] is the CRC of byte b
// followed by k zero bytes, so eight table look-ups advance eight bytes.
constexpr CrcTables make_tables() {
  CrcTables t{};
  for (unsigned b = 0; b < 256; ++b) {
    unsigned crc = b;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    t[0][b] = static_cast<std::uint16_t>(crc);
  }
  for (unsigned b = 0; b < 256; ++b) {
    for (int k = 1; k < 8; ++k) {
      // Feeds one more zero byte to the previous table's CRC: tables[0][1] is 0xC0C1, so
      // tables[1][1] is tables[0][0xC1] ^ 0xC0.
      const unsigned prev = t[k - 1][b];
      t[k][b] = static_cast<std::uint16_t>(t[0][prev & 0xFF] ^ (prev >> 8));
    }
  }
  return t;
}

constexpr CrcTables tables = make_tables();

static_assert(tables[0][1] == 0xC0C1 && tables[0][255] == 0x4040);

}  // namespace

std::uint16_t crc_update_table(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  unsigned c = crc;
  while (size >= 8) {
    // The 16-bit CRC overlaps only the first two bytes. Seven bytes follow data[0], hence
    // tables[7]; none follow data[7], hence tables[0].
    const unsigned lo = (c ^ data[0]) & 0xFF;
    const unsigned hi = ((c >> 8) ^ data[1]) & 0xFF;
    c = tables[7][lo] ^ tables[6][hi] ^ tables[5][data[2]] ^ tables[4][data[3]] ^
        tables[3][data[4]] ^ tables[2][data[5]] ^ tables[1][data[6]] ^ tables[0][data[7]];
    data += 8;
    size -= 8;
  }
  while (size-- > 0) c = tables[0][(c ^ *data++) & 0xFF] ^ (c >> 8);
  return static_cast<std::uint16_t>(c);
}

std::uint16_t crc_update(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc_folding_available() ? crc_update_folded(crc, data, size)
                                 : crc_update_table(crc, data, size);
}

}  // namespace unvok
