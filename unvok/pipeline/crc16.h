// CRC-16 of the extracted data: reflected polynomial 0xA001, initial value 0,
// no final XOR (check value 0xBB3D over "123456789").
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

// Continues crc over size bytes: by carry-less multiplication where the
// processor has it, else through the tables.
std::uint16_t crc_update(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

// The table form alone: eight bytes a step through derived tables, the same
// result as the classic one-table form.
std::uint16_t crc_update_table(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace unvok
