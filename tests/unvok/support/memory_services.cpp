/*
 * Plays the operating system for an extractor run: files, folders, handles, memory blocks and
 * console live in containers, and most calls leave a log line a test can check. A test sets up
 * files, arguments and faults, then run_extractor runs the program until exit_process jumps back
 * to it. Opening hands out a handle to an entry in open_, reads and writes work through that
 * entry, and closing puts a finished replacement in the old file's place. The destructor passes
 * map nodes, strings and buffers to static pools, from which the next layer draws. The pools have
 * no lock, so layers belong on one thread at a time.
 */
#include "support/memory_services.h"

#include <algorithm>
#include <charconv>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "frontend/run.h"
#include "record.h"

namespace vok_test {

namespace {

// Blocks released by earlier layers of the process, by size, for the next
// reservations of the same size.
std::vector<std::pair<std::size_t, std::unique_ptr<std::uint8_t[]>>>& spare_blocks() {
  static std::vector<std::pair<std::size_t, std::unique_ptr<std::uint8_t[]>>> spare;
  return spare;
}

// Storage given back, the last one given back taken first. A few are kept:
// a run holds only a few files at once.
constexpr std::size_t most_kept_bytes = 16;

std::vector<std::vector<std::uint8_t>>& kept_bytes() {
  static std::vector<std::vector<std::uint8_t>> kept;
  return kept;
}

// Of each kind of spare part, this many are kept; a layer with more lets the
// rest go.
constexpr std::size_t most_kept_parts = 64;

// When the pool is full, part is not moved from; it stays with the caller and is freed there.
template <class T>
void keep(std::vector<T>& spare, T&& part) {
  if (spare.size() < most_kept_parts) spare.push_back(std::move(part));
}

// Takes from the back, so no other element moves. An empty pool gives T{}, which for a map node is
// an empty handle; callers test for that and build a new element.
template <class T>
T take(std::vector<T>& spare) {
  if (spare.empty()) return T{};
  T part = std::move(spare.back());
  spare.pop_back();
  return part;
}

// An integer as text, without a string of its own.
struct Number {
  // The longest value, -9223372036854775808, takes 20 characters, so text has room for any long
  // long. to_chars writes no terminating zero, hence the size kept for view().
  explicit Number(long long value) {
    size = std::to_chars(text, text + sizeof text, value).ptr - text;
  }
  std::string_view view() const { return {text, static_cast<std::size_t>(size)}; }
  char text[24];
  std::ptrdiff_t size;
};

}  // namespace

// The result has no elements but may bring capacity, which spares the next file its first
// allocations.
std::vector<std::uint8_t> spare_bytes() {
  auto& kept = kept_bytes();
  if (kept.empty()) return {};
  std::vector<std::uint8_t> bytes = std::move(kept.back());
  kept.pop_back();
  return bytes;
}

// Vectors without storage are turned away, as they would fill places and save nothing. A vector
// turned away keeps its contents, so the caller must overwrite or drop it.
void keep_bytes(std::vector<std::uint8_t>&& bytes) {
  auto& kept = kept_bytes();
  if (bytes.capacity() == 0 || kept.size() == most_kept_bytes) return;
  bytes.clear();
  kept.push_back(std::move(bytes));
}

// What the layers of this process leave for the next one: the nodes of the
// maps and sets (with the storage of their names and files), log lines and
// the storage of the log, console and answer texts. Fuzz targets make a
// layer thousands of times a second; with these, a layer's run needs hardly
// any fresh memory.
struct MemoryServices::Spares {
  std::vector<FileMap::node_type> files;
  std::vector<NameSet::node_type> names;
  std::vector<OpenMap::node_type> opens;
  std::vector<std::string> texts;
  std::vector<std::vector<std::string>> logs;
  std::vector<std::vector<std::size_t>> sizes;
  std::vector<std::vector<Block>> blocks;
};

MemoryServices::Spares& MemoryServices::spares() {
  static Spares spares;
  return spares;
}

// What comes from the pools is already empty, because the destructor clears each text and list
// before keeping it; only the capacity carries over.
MemoryServices::MemoryServices() : conventions_{'/', 0, "-", "unvok", true} {
  Spares& sp = spares();
  console_ = take(sp.texts);
  answers_ = take(sp.texts);
  log_ = take(sp.logs);
  reserved_sizes_ = take(sp.sizes);
  blocks_ = take(sp.blocks);
}

// Also picks up what a run left behind: blocks never released and handles never closed, since
// exit_process leaves the program without unwinding it. Open entries go before the files because
// their archive pointers lead into files_.
MemoryServices::~MemoryServices() {
  Spares& sp = spares();
  for (Block& b : blocks_) spare_blocks().emplace_back(b.size, std::move(b.bytes));
  blocks_.clear();
  keep(sp.blocks, std::move(blocks_));
  while (!open_.empty()) close_entry(open_.begin());
  // A file's node keeps its bytes' storage for the file made with it next.
  while (!files_.empty()) keep(sp.files, files_.extract(files_.begin()));
  for (NameSet* names : {&directories_, &links_}) {
    while (!names->empty()) keep(sp.names, names->extract(names->begin()));
  }
  for (std::string& line : log_) {
    line.clear();
    keep(sp.texts, std::move(line));
  }
  log_.clear();
  keep(sp.logs, std::move(log_));
  console_.clear();
  keep(sp.texts, std::move(console_));
  answers_.clear();
  keep(sp.texts, std::move(answers_));
  reserved_sizes_.clear();
  keep(sp.sizes, std::move(reserved_sizes_));
}

// Finds the file or makes an empty, undated one. A recycled node still has the name, bytes and
// date of its last use, so these are reset while it is outside the map, the only time its key may
// change. The reference stays good when other files are added.
MemoryServices::File& MemoryServices::file_entry(std::string_view name) {
  auto it = files_.find(name);
  if (it != files_.end()) return it->second;
  auto node = take(spares().files);
  if (node.empty()) return files_.emplace(std::string(name), File{}).first->second;
  node.key().assign(name);
  File& f = node.mapped();
  f.bytes.clear();
  f.date = f.time = 0;
  f.dated = false;
  return files_.insert(std::move(node)).position->second;
}

void MemoryServices::add_name(NameSet& names, std::string_view name) {
  if (names.find(name) != names.end()) return;
  auto node = take(spares().names);
  if (node.empty()) {
    names.emplace(name);
  } else {
    node.value().assign(name);
    names.insert(std::move(node));
  }
}

// The handle must be new to open_; callers draw it from next_handle_. Each field of a recycled
// node is reset, or the new handle would inherit the position, mode or archive pointer of an old
// one.
MemoryServices::Open& MemoryServices::open_entry(int handle) {
  auto node = take(spares().opens);
  if (node.empty()) return open_[handle];
  node.key() = handle;
  Open& open = node.mapped();
  open.name.clear();
  open.position = 0;
  open.output = open.replacing = false;
  open.replacement = File{};
  open.archive = nullptr;
  return open_.insert(std::move(node)).position->second;
}

// Drops the replacement along with the entry, so close must swap it into files_ first. The
// following iterator is taken before the extraction, which invalidates it, and is returned so that
// a loop over open_ can go on.
MemoryServices::OpenMap::iterator MemoryServices::close_entry(OpenMap::iterator it) {
  const auto next = std::next(it);
  auto node = open_.extract(it);
  keep_bytes(std::move(node.mapped().replacement.bytes));
  keep(spares().opens, std::move(node));
  return next;
}

void MemoryServices::note(std::string_view a, std::string_view b, std::string_view c,
                          std::string_view d) {
  std::string& line = log_.emplace_back(take(spares().texts));
  line.assign(a).append(b).append(c).append(d);
}

void MemoryServices::set_arguments(std::vector<std::string> arguments) {
  arguments_ = std::move(arguments);
}

void MemoryServices::set_own_path(std::string path) {
  own_path_ = std::move(path);
  has_own_path_ = true;
}

// An existing file gets the new bytes but keeps its date, since file_entry resets only recycled
// nodes.
void MemoryServices::add_file(const std::string& name, std::vector<std::uint8_t> bytes) {
  File& f = file_entry(name);
  keep_bytes(std::move(f.bytes));
  f.bytes = std::move(bytes);
}

// Copies into the storage the file has when that is large enough, otherwise into a recycled
// buffer. data must not point into the file's own bytes.
void MemoryServices::add_file(const std::string& name, const std::uint8_t* data, std::size_t size) {
  File& f = file_entry(name);
  if (f.bytes.capacity() < size) {
    keep_bytes(std::move(f.bytes));
    f.bytes = spare_bytes();
  }
  f.bytes.assign(data, data + size);
}

void MemoryServices::set_load_sizes(std::vector<std::size_t> sizes, std::size_t repeat_from) {
  load_sizes_ = std::move(sizes);
  // Keeping repeat_from at or below the last index leaves at least one size to repeat, so the
  // modulo in read never divides by zero.
  repeat_from_ = load_sizes_.empty() ? 0 : std::min(repeat_from, load_sizes_.size() - 1);
  reads_ = 0;
}

void MemoryServices::add_directory(const std::string& name) { add_name(directories_, name); }

const MemoryServices::File* MemoryServices::file(const std::string& name) const {
  auto it = files_.find(name);
  return it == files_.end() ? nullptr : &it->second;
}

// Lets a caller take a file's contents without a copy; the file is left with what bytes held
// before. For an unknown name, bytes comes back empty.
void MemoryServices::swap_bytes(const std::string& name, std::vector<std::uint8_t>& bytes) {
  auto it = files_.find(name);
  if (it == files_.end()) {
    bytes.clear();
  } else {
    std::swap(it->second.bytes, bytes);
  }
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

// The text is recorded even when a failure is reported, so a test can still see what the program
// tried to print.
bool MemoryServices::write_console(const char* text, std::size_t length) {
  console_.append(text, length);
  return !fail_console_;
}

namespace {

// The first line of text into buffer as the services give it.
long first_line(const std::string& text, char* buffer, std::size_t capacity) {
  std::size_t end = text.find('\n');
  if (end == std::string::npos) end = text.size();
  std::size_t n = std::min(end, capacity - 1);
  std::memcpy(buffer, text.data(), n);
  if (n > 0 && n == end && buffer[n - 1] == '\r') --n;
  buffer[n] = 0;
  return static_cast<long>(n);
}

}  // namespace

// A value too long for the buffer is cut to capacity - 1 characters and still counts as found. An
// unknown name leaves the buffer untouched.
bool MemoryServices::environment(const char* name, char* buffer, std::size_t capacity) {
  note("environment ", name);
  const auto it = environment_.find(name);
  if (it == environment_.end()) return false;
  const std::size_t n = std::min(it->second.size(), capacity - 1);
  std::memcpy(buffer, it->second.data(), n);
  buffer[n] = 0;
  return true;
}

long MemoryServices::read_descriptor_line(int descriptor, char* buffer, std::size_t capacity) {
  note("descriptor ", std::to_string(descriptor));
  const auto it = descriptors_.find(descriptor);
  if (it == descriptors_.end()) return -1;
  return first_line(it->second, buffer, capacity);
}

// An empty terminal_ stands for having no terminal: -1, and the prompt is not recorded. With
// fail_terminal_ the prompt was shown before the failure, so it is recorded and the result is -2.
long MemoryServices::ask_on_terminal(const char* prompt, char* buffer, std::size_t capacity) {
  note("terminal");
  if (terminal_.empty()) return -1;
  prompts_ += prompt;
  if (fail_terminal_) return -2;
  return first_line(terminal_, buffer, capacity);
}

bool MemoryServices::code_page_characters(std::uint16_t code_page, std::uint16_t characters[256]) {
  const auto it = code_pages_.find(code_page);
  note("code page ", std::to_string(code_page));
  if (it == code_pages_.end() || it->second.size() != 256) return false;
  std::copy(it->second.begin(), it->second.end(), characters);
  return true;
}

// Hands out one line per call with its newline and without a terminating zero. From "y\nn\n" the
// first call gives "y\n" and leaves "n\n"; a line longer than capacity continues in the next call.
// 0 means no answers are left, -1 a failed read.
long MemoryServices::read_answer(char* buffer, std::size_t capacity) {
  if (fail_answers_) {
    note("answer failed");
    return -1;
  }
  if (answers_.empty()) {
    note("answer end");
    return 0;
  }
  std::size_t n = answers_.find('\n');
  n = (n == std::string::npos) ? answers_.size() : n + 1;
  n = std::min(n, capacity);
  std::memcpy(buffer, answers_.data(), n);
  // Logged before the erase, because the view points into answers_.
  note("answer ", std::string_view(answers_).substr(0, n));
  answers_.erase(0, n);
  return static_cast<long>(n);
}

void MemoryServices::fail_reservation_size(std::size_t size) {
  // A test that lists more sizes than the rule holds is wrong, not the run.
  if (!fail_sizes_.add(size)) std::abort();
}

// Requests are numbered from 1, refused ones included, so fail_number_ 3 refuses the third call
// whatever became of the first two. The layer owns the block until release; growth of blocks_
// moves only the owning pointers, so the address handed out stays valid.
void* MemoryServices::reserve(std::size_t size) {
  reserved_sizes_.push_back(size);
  const int number = static_cast<int>(reserved_sizes_.size());
  if (log_data_) note("reserve ", Number(static_cast<long long>(size)).view());
  if (number == fail_number_ || fail_sizes_.refuses(size)) {
    return nullptr;
  }
  // Of exactly the size asked for, so that the sanitizer sees a reach past
  // its end.
  auto& spare = spare_blocks();
  auto it =
      std::find_if(spare.begin(), spare.end(), [size](const auto& b) { return b.first == size; });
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

// A null or unknown pointer matches no block and is ignored. The old contents may stay, since
// reserve fills a block anew before handing it out.
void MemoryServices::release(void* block) {
  if (log_data_) note("release");
  auto it = std::find_if(blocks_.begin(), blocks_.end(),
                         [block](const Block& b) { return b.bytes.get() == block; });
  if (it == blocks_.end()) return;
  spare_blocks().emplace_back(it->size, std::move(it->bytes));
  blocks_.erase(it);
}

bool MemoryServices::open_archive(const char* name, unvok::FileHandle& handle) {
  note("open_archive ", name);
  const auto file = files_.find(std::string_view(name));
  if (file == files_.end()) return false;
  handle = next_handle_++;
  Open& open = open_entry(handle);
  open.name.assign(name);
  // Points at the stored file instead of copying it, so a replacement of the same name that is
  // closed meanwhile changes what later reads deliver.
  open.archive = &file->second;
  return true;
}

// Gives -1 for an unknown or output handle and 0 at or past the end. The load sizes are used in
// turn across all handles, not per file.
long MemoryServices::read(unvok::FileHandle handle, void* buffer, std::size_t size) {
  auto it = open_.find(handle);
  if (it == open_.end() || it->second.output) return -1;
  const auto& bytes = it->second.archive->bytes;
  if (!load_sizes_.empty()) {
    std::size_t turn = reads_++;
    if (turn >= load_sizes_.size()) {
      // With sizes {40, 1, 7} and repeat_from 1, the fourth read has turn 3: 1 + (3 - 1) % 2 = 1,
      // so 1 byte; turn 4 gives index 2, so 7 bytes; turn 5 is back at index 1.
      turn = repeat_from_ + (turn - repeat_from_) % (load_sizes_.size() - repeat_from_);
    }
    const std::size_t limit = load_sizes_[turn];
    if (limit != 0) size = std::min(size, limit);
  }
  std::size_t available = 0;
  if (it->second.position >= 0 && static_cast<std::size_t>(it->second.position) < bytes.size()) {
    available = bytes.size() - static_cast<std::size_t>(it->second.position);
  }
  const std::size_t n = std::min(size, available);
  // A read that would cross the limit fails whole: nothing is copied and the position stays,
  // though its turn in the load sizes is spent.
  if (read_total_ + n > read_limit_) {
    note("read failed");
    return -1;
  }
  if (n > 0) std::memcpy(buffer, bytes.data() + it->second.position, n);
  it->second.position += static_cast<std::int64_t>(n);
  read_total_ += n;
  if (log_data_) note("read ", Number(static_cast<long long>(n)).view());
  return static_cast<long>(n);
}

bool MemoryServices::file_size(unvok::FileHandle handle, std::uint64_t& size) {
  auto it = open_.find(handle);
  if (it == open_.end() || unseekable_ || it->second.archive == nullptr) return false;
  size = it->second.archive->bytes.size();
  return true;
}

// The distance counts from the current position. Going back beyond the start stops at 0, so 10
// with -25 gives 0; going past the end is accepted, and reads there deliver 0 bytes.
bool MemoryServices::seek(unvok::FileHandle handle, std::int32_t distance) {
  auto it = open_.find(handle);
  if (it == open_.end() || unseekable_) return false;
  it->second.position = std::max<std::int64_t>(0, it->second.position + distance);
  if (log_data_) note("seek ", Number(distance).view());
  return true;
}

// With target "OUT/", "OUT/a" passes while "OUT" and "OUTER/a" are refused. Each refusal is
// counted and logged; without a target every name passes.
bool MemoryServices::allowed(std::string_view name) {
  if (target_.empty() || name.starts_with(target_)) return true;
  ++refused_;
  note("refused ", name);
  return false;
}

bool MemoryServices::read_only(std::string_view name) const {
  return !read_only_.empty() && name.starts_with(read_only_);
}

// Tests each folder on the way and then the name itself. For "OUT/a/b/c.txt" and length 4 these
// are "OUT/a", "OUT/a/b" and the full name. Slashes before target_length are passed over, so a
// target that is itself a link does not count.
bool MemoryServices::through_link(std::string_view name, std::size_t target_length) const {
  if (links_.empty()) return false;
  for (std::size_t at = name.find('/', target_length); at != std::string_view::npos;
       at = name.find('/', at + 1)) {
    if (links_.find(name.substr(0, at)) != links_.end()) return true;
  }
  return links_.find(name) != links_.end();
}

// Only a link on the way is reported as failure. A folder refused or not permitted is not made,
// yet the result is true; the caller notices when open_output fails below it.
bool MemoryServices::make_directory(const char* name, std::size_t target_length) {
  note("mkdir ", name);
  if (!allowed(name) || read_only(name)) return true;
  if (through_link(name, target_length)) return false;
  add_name(directories_, name);
  return true;
}

// False leaves handle and taken as they were. True with taken set to existed also comes without a
// handle: the file is untouched, and the caller must call again with replace_or_create to
// overwrite it.
bool MemoryServices::open_output(const char* name, std::size_t target_length, unvok::OpenMode mode,
                                 unvok::FileHandle& handle, unvok::OpenTaken& taken) {
  const bool replace = mode == unvok::OpenMode::replace_or_create;
  const std::string_view path(name);
  note(replace ? "replace " : "open ", path);
  if (!allowed(path) || directories_.find(path) != directories_.end()) return false;
  if (through_link(path, target_length)) return false;
  const bool exists = files_.find(path) != files_.end();
  // Nothing new can be made in a read-only folder, a replacement included.
  if (read_only(path) && (!exists || replace)) return false;
  // The folder of the name must exist, unless it is the target (or empty).
  const std::size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) {
    const std::string_view folder = path.substr(0, slash);
    // For target "OUT/" and "OUT/a.txt" the slash is at 3 and the target has 4 characters, so the
    // file lies directly in the target, which need not be listed in directories_.
    const bool is_target = target_.size() == slash + 1 && path.starts_with(target_);
    if (directories_.find(folder) == directories_.end() && !is_target) return false;
  }
  if (exists && !replace) {
    taken = unvok::OpenTaken::existed;
    return true;
  }
  taken = exists ? unvok::OpenTaken::replaced : unvok::OpenTaken::created;
  handle = next_handle_++;
  Open& open = open_entry(handle);
  open.name.assign(path);
  open.output = true;
  // The old file stays in files_ with its contents until close swaps the new one in, so a run that
  // stops halfway leaves it whole.
  open.replacing = exists;
  File& w = written(open);
  if (w.bytes.capacity() == 0) w.bytes = spare_bytes();
  return true;
}

// Appends at the end, whatever seek did to the position. A write that would cross the limit adds
// nothing, not even the part that would fit, but its log line is already there.
bool MemoryServices::write(unvok::FileHandle handle, const void* buffer, std::size_t size) {
  auto it = open_.find(handle);
  if (it == open_.end() || !it->second.output) return false;
  if (log_data_) note("write ", it->second.name, " ", Number(static_cast<long long>(size)).view());
  if (write_total_ + size > write_limit_) return false;
  write_total_ += size;
  auto& bytes = written(it->second).bytes;
  const auto* p = static_cast<const std::uint8_t*>(buffer);
  bytes.insert(bytes.end(), p, p + size);
  return true;
}

// Must come before close, which forgets the handle. The date of a replacement takes effect with
// the swap there.
void MemoryServices::set_file_time(unvok::FileHandle handle, std::uint16_t date,
                                   std::uint16_t time) {
  auto it = open_.find(handle);
  if (it == open_.end()) return;
  File& f = written(it->second);
  f.date = date;
  f.time = time;
  f.dated = true;
  if (log_data_) note("date ", it->second.name);
}

bool MemoryServices::close(unvok::FileHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return true;
  if (log_data_) note("close ", it->second.name);
  // Bytes and date change places together; the old file then sits in the entry, and close_entry
  // recycles its storage.
  if (it->second.replacing) std::swap(file_entry(it->second.name), it->second.replacement);
  close_entry(it);
  return true;
}

// Without the swap that close makes, an unfinished replacement is dropped and the existing file
// keeps its contents.
void MemoryServices::abandon_output(unvok::FileHandle handle) {
  auto it = open_.find(handle);
  if (it == open_.end()) return;
  note("abandon ", it->second.name);
  close_entry(it);
}

// Copies the bytes unchanged. The terminating zero needs room too, so 3 characters need a capacity
// of 4; otherwise the result is -1 and out is untouched.
long MemoryServices::command_text_to_utf8(const char* text, std::size_t length, char* out,
                                          std::size_t capacity) {
  if (length >= capacity) return -1;
  std::memcpy(out, text, length);
  out[length] = 0;
  return static_cast<long>(length);
}

// Standard input is an ordinary entry in files_ under a fixed name; unless a test added it,
// opening fails.
bool MemoryServices::open_standard_input(unvok::FileHandle& handle) {
  return open_archive(standard_input_name, handle);
}

// Goes past the target, link and folder checks of open_output, which concern names in the file
// system.
bool MemoryServices::open_standard_output(unvok::FileHandle& handle) {
  note("open_standard_output");
  handle = next_handle_++;
  Open& open = open_entry(handle);
  open.name.assign(standard_output_name);
  open.output = true;
  File& f = file_entry(open.name);
  if (f.bytes.capacity() == 0) f.bytes = spare_bytes();
  return true;
}

void MemoryServices::messages_to_standard_error() {
  note("messages to standard error");
  messages_on_error_ = true;
}

// directories_ holds bare names, so dates have a map of their own. The name must be spelled as it
// was when the folder was made; an unknown or linked folder is passed over silently.
void MemoryServices::set_directory_time(const char* name, std::size_t target_length,
                                        std::uint16_t date, std::uint16_t time) {
  note("date folder ", name);
  if (through_link(name, target_length) || directories_.count(std::string_view(name)) == 0) {
    return;
  }
  File& f = directory_dates_[name];
  f.date = date;
  f.time = time;
  f.dated = true;
}

const MemoryServices::File* MemoryServices::directory_date(const std::string& name) const {
  const auto it = directory_dates_.find(name);
  return it == directory_dates_.end() ? nullptr : &it->second;
}

void MemoryServices::exit_process(int code) {
  // A replacement still being written is dropped, as by the real layers.
  for (auto it = open_.begin(); it != open_.end();) {
    it = it->second.replacing ? close_entry(it) : std::next(it);
  }
  note("exit ", Number(code).view());
  // Stored in the layer because the jump carries only the 1 that setjmp returns.
  exit_code_ = code;
  // Outside run_extractor there is no run to end.
  if (!running_) std::abort();
  // longjmp runs no destructors, so the functions it leaves must hold no objects that need one.
  std::longjmp(run_end_, 1);
}

// The result stays -1 if unvok_main returns without calling exit_process. Log, console and byte
// totals are not reset, so a second run on the same layer adds to them.
int run_extractor(MemoryServices& sys) {
  sys.exit_code_ = -1;
  sys.running_ = true;
  unvok::reset_state();
  if (setjmp(sys.run_end_) == 0) unvok::unvok_main(sys);
  sys.running_ = false;
  // unvok::state is global and outlives this call, so it must not keep pointing at a layer the
  // test may destroy.
  unvok::state.sys = nullptr;
  return sys.exit_code_;
}

}  // namespace vok_test
