// The literal copy on other processors: the C library's search for the
// marker, then its copy.
#include <cstring>

#include "pipeline/literal_copy.h"

namespace unvok {

std::size_t copy_literals(const std::uint8_t* in, std::size_t size, std::uint8_t marker,
                          std::uint8_t* out) {
  const void* next = std::memchr(in, marker, size);
  const std::size_t stop =
      next != nullptr ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - in)
                      : size;
  std::memcpy(out, in, stop);
  return stop;
}

}  // namespace unvok
