// The folding form of the CRC-16 on processors without carry-less
// multiplication: the table form.
#include "pipeline/crc16.h"
#include "pipeline/crc16_folding.h"

namespace unvok {

bool crc_folding_available() { return false; }

std::uint16_t crc_update_folded(std::uint16_t crc, const std::uint8_t* data, std::size_t size) {
  return crc_update_table(crc, data, size);
}

}  // namespace unvok
