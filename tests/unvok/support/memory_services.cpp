#include "support/memory_services.h"

#include <algorithm>
#include <cstring>

#include "frontend/run.h"
#include "record.h"

namespace vok_test {

MemoryServices::MemoryServices() : conventions_{'/', 0, "-", "unvok", true} {}

namespace {

// Blocks released by earlier layers of the process, by size, for the next
// reservations of the same size.
std::vector<std::pair<std::size_t, std::unique_ptr<std::uint8_t[]>>>& spare_blocks() {
  static std::vector<std::pair<std::size_t, std::unique_ptr<std::uint8_t[]>>> spare;
  return spare;
}

}  // namespace

MemoryServices::~MemoryServices() {
  for (Block& b : blocks_) spare_blocks().emplace_back(b.size, std::move(b.bytes));
}

void MemoryServices::set_arguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
}

void MemoryServices::set_own_path(std::string path) {
  own_path_ = std::move(path);
  has_own_path_ = true;
}

void MemoryServices::add_file(const std::string& name, std::vector<std::uint8_t> bytes) {
  files_[name].bytes = std::move(bytes);
}

void MemoryServices::add_directory(const std::string& name) { directories_.insert(name); }

const MemoryServices::File* MemoryServices::file(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

std::string MemoryServices::file_text(const std::string& name) const {
  const File* f = file(name);
  return f == nullptr ? std::string() : std::string(f->bytes.begin(), f->bytes.end());
}

int MemoryServices::argument_count() const { return static_cast<int>(arguments_.size()); }

const char* MemoryServices::argument(int index) const {
  if (index < 0 || index >= argument_count()) return "";
  return arguments_[static_cast<std::size_t>(index)].c_str();
}

const char* MemoryServices::own_path() { return has_own_path_ ? own_path_.c_str() : nullptr; }

bool MemoryServices::write_console(const char* text, std::size_t length) {
  console_.append(text, length);
  return !fail_console_;
}

long MemoryServices::read_answer(char* buffer, std::size_t capacity) {
  if (fail_answers_) {
    log_.push_back("answer failed");
    return -1;
  }
  if (answers_.empty()) {
    log_.push_back("answer end");
    return 0;
  }
  std::size_t n = answers_.find('\n');
  n = (n == std::string::npos) ? answers_.size() : n + 1;
  n = std::min(n, capacity);
  std::memcpy(buffer, answers_.data(), n);
  log_.push_back("answer " + answers_.substr(0, n));
  answers_.erase(0, n);
  return static_cast<long>(n);
}

void* MemoryServices::reserve(std::size_t size) {
  reserved_sizes_.push_back(size);
  const int number = static_cast<int>(reserved_sizes_.size());
  if (log_data_) log_.push_back("reserve " + std::to_string(size));
  if (number == fail_number_ || fail_sizes_.count(size) != 0) return nullptr;
  // Of exactly the size asked for, so that the sanitizer sees a reach past
  // its end.
  auto& spare = spare_blocks();
  auto it = std::find_if(spare.begin(), spare.end(), [size](const auto& b) { return b.first == size; });
  if (it != spare.end()) {
    blocks_.push_back({size, std::move(it->second)});
    spare.erase(it);
  } else {
    blocks_.push_back({size, std::make_unique<std::uint8_t[]>(size)});
  }
  // Filled with a pattern so that reading unwritten buffer bytes shows.
  std::memset(blocks_.back().bytes.get(), 0xA5, size);
  return blocks_.back().bytes.get();
}

void MemoryServices::release(void* block) {
  if (log_data_) log_.push_back("release");
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [block](const Block& b) { return b.bytes.get() == block; });
  if (it == blocks_.end()) return;
  spare_blocks().emplace_back(it->size, std::move(it->bytes));
  blocks_.erase(it);
}

bool MemoryServices::open_archive(const char* name, unvok::FileHandle& handle) {
  log_.push_back(std::string("open_archive ") + name);
  if (files_.count(name) == 0) return false;
  handle = next_handle_++;
  open_[handle] = Open{name, 0, false, false, File{}};
  return true;
}

long MemoryServices::read(unvok::FileHandle handle, void* buffer, std::size_t size) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.output) return -1;
  const auto& bytes = files_[it->second.name].bytes;
  if (!load_sizes_.empty()) {
    const std::size_t limit = load_sizes_[std::min(reads_, load_sizes_.size() - 1)];
    ++reads_;
    if (limit != 0) size = std::min(size, limit);
  }
  std::size_t available = 0;
  if (it->second.position >= 0 && static_cast<std::size_t>(it->second.position) < bytes.size()) {
    available = bytes.size() - static_cast<std::size_t>(it->second.position);
  }
  const std::size_t n = std::min(size, available);
  if (read_total_ + n > read_limit_) {
    log_.push_back("read failed");
    return -1;
  }
  if (n > 0) std::memcpy(buffer, bytes.data() + it->second.position, n);
  it->second.position += static_cast<std::int64_t>(n);
  read_total_ += n;
  if (log_data_) log_.push_back("read " + std::to_string(n));
  return static_cast<long>(n);
}

bool MemoryServices::seek(unvok::FileHandle handle, std::int32_t distance) {
  auto it = open_.find(handle);
  if (it == open_.end() || unseekable_) return false;
  it->second.position = std::max<std::int64_t>(0, it->second.position + distance);
  if (log_data_) log_.push_back("seek " + std::to_string(distance));
  return true;
}

bool MemoryServices::allowed(const std::string& name) {
  if (target_.empty() || name.compare(0, target_.size(), target_) == 0) return true;
  ++refused_;
  log_.push_back("refused " + name);
  return false;
}

bool MemoryServices::read_only(const std::string& name) const {
  return !read_only_.empty() && name.compare(0, read_only_.size(), read_only_) == 0;
}

bool MemoryServices::through_link(const std::string& name, std::size_t target_length) const {
  for (std::size_t at = name.find('/', target_length); at != std::string::npos;
       at = name.find('/', at + 1)) {
    if (links_.count(name.substr(0, at)) != 0) return true;
  }
  return links_.count(name) != 0;
}

bool MemoryServices::make_directory(const char* name, std::size_t target_length) {
  log_.push_back(std::string("mkdir ") + name);
  if (!allowed(name) || read_only(name)) return true;
  if (through_link(name, target_length)) return false;
  directories_.insert(name);
  return true;
}

bool MemoryServices::open_output(const char* name, std::size_t target_length, unvok::OpenMode mode,
                                 unvok::FileHandle& handle, unvok::OpenTaken& taken) {
  const bool replace = mode == unvok::OpenMode::replace_or_create;
  log_.push_back(std::string(replace ? "replace " : "open ") + name);
  if (!allowed(name) || directories_.count(name) != 0) return false;
  if (through_link(name, target_length)) return false;
  // Nothing new can be made in a read-only folder, a replacement included.
  if (read_only(name) && (files_.count(name) == 0 || replace)) return false;
  // The folder of the name must exist, unless it is the target (or empty).
  const std::string path(name);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    const std::string folder = path.substr(0, slash);
    if (directories_.count(folder) == 0 && folder + "/" != target_) return false;
  }
  const bool exists = files_.count(path) != 0;
  if (exists && !replace) {
    taken = unvok::OpenTaken::existed;
    return true;
  }
  if (!exists) files_[path];
  taken = exists ? unvok::OpenTaken::replaced : unvok::OpenTaken::created;
  handle = next_handle_++;
  open_[handle] = Open{path, 0, true, exists, File{}};
  return true;
}

bool MemoryServices::write(unvok::FileHandle handle, const void* buffer, std::size_t size) {
  auto it = open_.find(handle);
  if (it == open_.end() || !it->second.output) return false;
  if (log_data_) log_.push_back("write " + it->second.name + " " + std::to_string(size));
  if (write_total_ + size > write_limit_) return false;
  write_total_ += size;
  auto& bytes = written(it->second).bytes;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  bytes.insert(bytes.end(), p, p + size);
  return true;
}

void MemoryServices::set_file_time(unvok::FileHandle handle, std::uint16_t date,
                                   std::uint16_t time) {
  auto it = open_.find(handle);
  if (it == open_.end()) return;
  File& f = written(it->second);
  f.date = date;
  f.time = time;
  f.dated = true;
  if (log_data_) log_.push_back("date " + it->second.name);
}

void MemoryServices::close(unvok::FileHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return;
  if (log_data_) log_.push_back("close " + it->second.name);
  if (it->second.replacing) files_[it->second.name] = std::move(it->second.replacement);
  open_.erase(it);
}

void MemoryServices::abandon_output(unvok::FileHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return;
  log_.push_back("abandon " + it->second.name);
  open_.erase(it);
}

void MemoryServices::exit_process(int code) {
  // A replacement still being written is dropped, as by the real layers.
  for (auto it = open_.begin(); it != open_.end();) {
    it = it->second.replacing ? open_.erase(it) : std::next(it);
  }
  log_.push_back("exit " + std::to_string(code));
  throw ExitCalled{code};
}

int run_extractor(MemoryServices& sys) {
  int code = -1;
  try {
    unvok::unvok_main(sys);
  } catch (const ExitCalled& exit) {
    code = exit.code;
  }
  unvok::state.sys = nullptr;
  return code;
}

}  // namespace vok_test
