/*
 * Hands out zeroed blocks against a fixed budget and reads that budget from the environment. A
 * hidden header before the caller's bytes remembers the block's size, so that release can return
 * the right amount to the budget.
 */
#include "platform/large_heap.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Each block starts with a header that records its size, padded so that the
// caller's bytes stay suitably aligned.
struct alignas(std::max_align_t) BlockHeader {
  std::uint32_t size;
};

}  // namespace

void* LargeHeap::allocate(std::uint32_t count, std::uint32_t size) {
  // Multiplied in 64 bits: 65536 x 65536 would become 0 in 32 bits and pass the check below.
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
  // Steps back to the hidden header, so the pointer must be exactly the one allocate returned.
  BlockHeader* header = static_cast<BlockHeader*>(block) - 1;
  in_use_ -= header->size;
  std::free(header);
}

std::uint32_t heap_capacity_from_environment() {
  const char* text = std::getenv("TRISNAP_MEMORY");
  if (text == nullptr || *text == '\0') return LargeHeap::kDefaultCapacity;
  std::uint64_t kbytes = 0;
  const char* p = text;
  // Stops growing past 4194303, the largest count whose byte size fits 32 bits, so a long digit
  // string cannot overflow. The test below then rejects it; 640 yields 655360 bytes.
  for (; *p >= '0' && *p <= '9' && kbytes <= 0xFFFFFFFFu / 1024; ++p) kbytes = kbytes * 10 + (*p - '0');
  if (*p != '\0' || kbytes * 1024 > 0xFFFFFFFFu) {
    std::fprintf(stderr, "TRISNAP_MEMORY=%s is not a size in kilobytes; using %u\n", text,
                 static_cast<unsigned>(LargeHeap::kDefaultCapacity / 1024));
    return LargeHeap::kDefaultCapacity;
  }
  return static_cast<std::uint32_t>(kbytes * 1024);
}

}  // namespace platform
