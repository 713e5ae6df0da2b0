/*
 * Gives named byte vectors the behaviour of C streams through fopencookie. A call to open checks
 * the mode, finds or creates the vector and hands the stream an OpenFile as its cookie; the
 * callbacks then read, write, seek and free through that cookie. The map and the open streams
 * share ownership of each vector, so a change made through one shows in the others. Since stdio
 * buffers writes, find sees written bytes only after a flush or close.
 */
#include "support/memory_files.h"

#include <sys/types.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace testing_support {

namespace {

// One open stream: the file's bytes and where the next transfer starts. The
// C library's stream buffers the transfers; these calls see whole blocks.
struct OpenFile {
  std::shared_ptr<MemoryFileSystem::Bytes> bytes;
  std::size_t position = 0;
  bool append = false;  // every write goes to the end of the file
};

ssize_t read_block(void* cookie, char* buffer, std::size_t size) {
  auto& file = *static_cast<OpenFile*>(cookie);
  const MemoryFileSystem::Bytes& bytes = *file.bytes;
  // A seek or a truncation through another stream can leave the position past the end. Returning 0
  // reports end of file and keeps the subtraction below from wrapping.
  if (file.position >= bytes.size()) return 0;
  const std::size_t count = std::min(size, bytes.size() - file.position);
  std::memcpy(buffer, bytes.data() + file.position, count);
  file.position += count;
  return static_cast<ssize_t>(count);
}

ssize_t write_block(void* cookie, const char* buffer, std::size_t size) {
  auto& file = *static_cast<OpenFile*>(cookie);
  MemoryFileSystem::Bytes& bytes = *file.bytes;
  // The end is looked up again for each block, so bytes another stream has added meanwhile are not
  // overwritten.
  if (file.append) file.position = bytes.size();
  // A write past the end fills the gap with zeros, as a disk file does.
  if (bytes.size() < file.position + size) bytes.resize(file.position + size);
  std::memcpy(bytes.data() + file.position, buffer, size);
  file.position += size;
  return static_cast<ssize_t>(size);
}

int seek_to(void* cookie, off64_t* offset, int whence) {
  auto& file = *static_cast<OpenFile*>(cookie);
  off64_t base = 0;
  switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<off64_t>(file.position); break;
    case SEEK_END: base = static_cast<off64_t>(file.bytes->size()); break;
    default: errno = EINVAL; return -1;
  }
  // Both bounds are tested before the addition, so the sum can neither go negative nor overflow:
  // with base 10, an offset of -10 gives 0 and -11 fails.
  if (*offset < -base || *offset > std::numeric_limits<off64_t>::max() - base) {
    errno = EINVAL;
    return -1;
  }
  *offset += base;
  file.position = static_cast<std::size_t>(*offset);
  return 0;
}

int close_file(void* cookie) {
  delete static_cast<OpenFile*>(cookie);
  return 0;
}

constexpr cookie_io_functions_t stream_calls{read_block, write_block, seek_to, close_file};

}  // namespace

std::FILE* MemoryFileSystem::open(const char* name, const char* mode) {
  const char kind = mode[0];
  if (kind != 'r' && kind != 'w' && kind != 'a') {
    errno = EINVAL;
    return nullptr;
  }
  const bool exclusive = std::strchr(mode, 'x') != nullptr;
  auto found = files_.find(std::string_view(name));
  if (kind == 'r' && found == files_.end()) {
    errno = ENOENT;
    return nullptr;
  }
  if (exclusive && found != files_.end()) {
    errno = EEXIST;
    return nullptr;
  }
  if (found == files_.end()) found = files_.emplace(name, std::make_shared<Bytes>()).first;
  if (kind == 'w') found->second->clear();

  auto* file = new OpenFile{found->second, 0, kind == 'a'};
  std::FILE* stream = fopencookie(file, mode, stream_calls);
  // Once fopencookie succeeds, the stream owns the cookie and close_file frees it; on failure no
  // close call follows, so it is freed here.
  if (stream == nullptr) delete file;
  return stream;
}

void MemoryFileSystem::put(std::string_view name, std::span<const std::uint8_t> bytes) {
  auto found = files_.find(name);
  if (found == files_.end()) found = files_.emplace(name, std::make_shared<Bytes>()).first;
  found->second->assign(bytes.begin(), bytes.end());
}

const MemoryFileSystem::Bytes* MemoryFileSystem::find(std::string_view name) const {
  const auto found = files_.find(name);
  return found != files_.end() ? found->second.get() : nullptr;
}

bool MemoryFileSystem::remove(std::string_view name) {
  const auto found = files_.find(name);
  if (found == files_.end()) return false;
  files_.erase(found);
  return true;
}

}  // namespace testing_support
