// Heap allocation counting for the benchmarks: replaces the global operator
// new and delete with ones that count every allocation in bench::allocations,
// so a benchmark can show that a hot path allocates nothing. The replacement
// functions are defined here, so only one source file of a program includes
// this header (each benchmark is a single source file).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <new>

namespace bench {
inline std::uint64_t allocations = 0;
}

// Out of line, so that the compiler does not pair the malloc and free
// inside them with the new and delete expressions of their callers.
[[gnu::noinline]] void* operator new(std::size_t size) {
  ++bench::allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
[[gnu::noinline]] void operator delete(void* p) noexcept { std::free(p); }
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept { std::free(p); }
