// The run-length expander's copy of literal bytes: the bytes before the next
// marker go to the output in one pass. The source is chosen by processor:
// 32 bytes a step by vector comparison on x86-64 (literal_copy.cpp), the C
// library's search and copy elsewhere (literal_copy_plain.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

// Copies the bytes of in[0 .. size) that come before the first marker to
// out: the number copied, size when no marker comes. out receives nothing
// beyond out[size).
std::size_t copy_literals(const std::uint8_t* in, std::size_t size, std::uint8_t marker,
                          std::uint8_t* out);

}  // namespace unvok
