// Preloaded into the unvok program by the end-to-end tests to make chosen
// memory reservations fail: every malloc of a size listed in
// UNVOK_REFUSE_SIZES (comma-separated byte counts) returns nullptr.
#include <cstddef>
#include <cstdlib>

extern "C" void* __libc_malloc(std::size_t size);

namespace {

bool refused(std::size_t size) {
  const char* list = std::getenv("UNVOK_REFUSE_SIZES");
  if (list == nullptr) return false;
  std::size_t value = 0;
  for (const char* at = list;; ++at) {
    if (*at >= '0' && *at <= '9') {
      value = value * 10 + static_cast<std::size_t>(*at - '0');
      continue;
    }
    if (value == size) return true;
    value = 0;
    if (*at == 0) return false;
  }
}

}  // namespace

extern "C" void* malloc(std::size_t size) { return refused(size) ? nullptr : __libc_malloc(size); }
