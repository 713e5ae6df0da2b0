// Start-up memory: the decoders' work area, the output buffer and one block
// holding the input buffer followed by the intermediate buffer, with the
// short-memory fall-back to 5500-byte input and output buffers.
#pragma once

#include <cstdint>

namespace unvok {

inline constexpr std::uint16_t work_area_size = 40977;
inline constexpr std::uint16_t out_normal_size = 40000;
inline constexpr std::uint16_t in_normal_size = 20000;
inline constexpr std::uint16_t mid_size = 20000;
inline constexpr std::uint16_t short_size = 5500;

// Reserves the three blocks; "Not enough memory" ends the run when they
// cannot be had.
void reserve_buffers();

}  // namespace unvok
