#include "emulator/large_heap.h"

#include <cstddef>
#include <cstdlib>

namespace emulator {
namespace {

// Each block starts with a header that records its size, padded so that the
// caller's bytes stay suitably aligned.
struct alignas(std::max_align_t) BlockHeader {
  std::uint32_t size;
};

}  // namespace

void* LargeHeap::allocate(std::uint32_t count, std::uint32_t size) {
  const std::uint64_t bytes = static_cast<std::uint64_t>(count) * size;
  if (bytes > available()) return nullptr;
  void* raw = std::calloc(1, sizeof(BlockHeader) + static_cast<std::size_t>(bytes));
  if (raw == nullptr) return nullptr;
  auto* header = static_cast<BlockHeader*>(raw);
  header->size = static_cast<std::uint32_t>(bytes);
  in_use_ += header->size;
  return header + 1;
}

void LargeHeap::release(void* block) {
  if (block == nullptr) return;
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  in_use_ -= header->size;
  std::free(header);
}

}  // namespace emulator
