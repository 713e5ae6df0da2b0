// Preloaded into the unvok program by the end-to-end tests to make chosen
// memory reservations fail: every malloc of a size listed in
// UNVOK_REFUSE_SIZES (comma-separated byte counts) returns nullptr.
#include <cstddef>
#include <cstdlib>

#include "support/refused_sizes.h"

extern "C" void* __libc_malloc(std::size_t size);

namespace {

bool refused(std::size_t size) {
  const char* list = std::getenv("UNVOK_REFUSE_SIZES");
  if (list == nullptr) return false;
  vok_test::RefusedSizes sizes;
  sizes.add_list(list);
  return sizes.refuses(size);
}

}  // namespace

extern "C" void* malloc(std::size_t size) { return refused(size) ? nullptr : __libc_malloc(size); }
