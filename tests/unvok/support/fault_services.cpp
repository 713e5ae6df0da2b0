/*
 * Puts chosen faults and read sizes in front of the wrapped services: a call is either refused
 * here or passed on, read with a smaller size where a limit applies.
 */
#include "support/fault_services.h"

#include <algorithm>

namespace vok_test {

long FaultServices::read_answer(char* buffer, std::size_t capacity) {
  if (fail_answers_) return -1;
  return inner_.read_answer(buffer, capacity);
}

long FaultServices::read(unvok::FileHandle handle, void* buffer, std::size_t size) {
  if (!load_sizes_.empty()) {
    // Past the end of the list the index stays on the last size: {40, 1, 7} limits the reads to
    // 40, 1, 7, 7, 7 bytes.
    const std::size_t limit = load_sizes_[std::min(reads_, load_sizes_.size() - 1)];
    ++reads_;
    if (limit != 0) size = std::min(size, limit);
  }
  return inner_.read(handle, buffer, size);
}

bool FaultServices::read_only(const std::string& name) const {
  // An empty prefix would match any name, so it is ruled out first.
  return !read_only_.empty() && name.compare(0, read_only_.size(), read_only_) == 0;
}

void FaultServices::make_directory(const char* name) {
  if (read_only(name)) return;
  inner_.make_directory(name);
}

bool FaultServices::open_output(const char* name, unvok::OpenMode mode,
                                unvok::FileHandle& handle, unvok::OpenTaken& taken) {
  if (read_only(name) && inner_.file(name) == nullptr) return false;
  return inner_.open_output(name, mode, handle, taken);
}

}  // namespace vok_test
