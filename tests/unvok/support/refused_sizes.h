// The one rule by which a test makes memory reservations fail by their size,
// for the in-memory service layer (MemoryServices::fail_reservation_size) and
// for the real program (tools/refuse_memory, preloaded, with the sizes in
// UNVOK_REFUSE_SIZES): a reservation fails when its size is one of the listed
// sizes. Neither allocates, so the preloaded malloc may use it.
#pragma once

#include <cstddef>

namespace vok_test {

class RefusedSizes {
 public:
  static constexpr std::size_t capacity = 16;

  // Adds a size; false when capacity sizes are listed already.
  bool add(std::size_t size) {
    if (count_ == capacity) return false;
    sizes_[count_++] = size;
    return true;
  }

  // Adds the sizes of a list of decimal byte counts separated by any other
  // characters ("40000,5500"); false when they do not all fit.
  bool add_list(const char* list) {
    bool fits = true;
    std::size_t value = 0;
    bool digits = false;
    for (const char* at = list;; ++at) {
      if (*at >= '0' && *at <= '9') {
        value = value * 10 + static_cast<std::size_t>(*at - '0');
        digits = true;
        continue;
      }
      if (digits) fits = add(value) && fits;
      value = 0;
      digits = false;
      if (*at == 0) return fits;
    }
  }

  bool refuses(std::size_t size) const {
    for (std::size_t i = 0; i < count_; ++i) {
      if (sizes_[i] == size) return true;
    }
    return false;
  }

 private:
  std::size_t sizes_[capacity] = {};
  std::size_t count_ = 0;
};

}  // namespace vok_test
