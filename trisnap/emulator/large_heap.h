// The memory for large blocks: zero-filled blocks whose size is a 32-bit byte
// count, drawn from a fixed capacity so that running short can be shown.
#pragma once

#include <cstdint>

namespace emulator {

class LargeHeap {
 public:
  static constexpr std::uint32_t default_capacity = 16u << 20;

  explicit LargeHeap(std::uint32_t capacity = default_capacity) : capacity_(capacity) {}
  LargeHeap(const LargeHeap&) = delete;
  LargeHeap& operator=(const LargeHeap&) = delete;

  // count x size zero bytes, or null when the product exceeds 32 bits or
  // what is left.
  void* allocate(std::uint32_t count, std::uint32_t size);
  // Takes back a block of this heap; null is ignored.
  void release(void* block);
  std::uint32_t available() const { return capacity_ - in_use_; }

 private:
  std::uint32_t capacity_;
  std::uint32_t in_use_ = 0;
};

}  // namespace emulator
