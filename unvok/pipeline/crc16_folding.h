// The folding form of the CRC-16: 16 bytes a step by carry-less
// multiplication, the same result as the table form. The source is chosen by
// processor; where the processor lacks the instruction, the form is the table
// form.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

// The processor multiplies carry-less: crc_update_folded runs the folding.
bool crc_folding_available();

// Continues crc over size bytes, where crc_folding_available().
std::uint16_t crc_update_folded(std::uint16_t crc, const std::uint8_t* data, std::size_t size);

}  // namespace unvok
