// CRC-16 of the extracted data: reflected polynomial 0xA001, initial value 0,
// no final XOR (check value 0xBB3D over "123456789").
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

// Continues crc over size bytes: by carry-less multiplication where the
// processor has it, else through the tables.
std::uint16_t crc_update(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

// The two forms alone, with the same results as the classic one-table form.
// The table form takes eight bytes a step through derived tables. The folding
// form runs only where crc_folding_available() (elsewhere it is the table form).
std::uint16_t crc_update_table(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
std::uint16_t crc_update_folded(std::uint16_t crc, const std::uint8_t* data, std::size_t size);
bool crc_folding_available();

}  // namespace unvok
