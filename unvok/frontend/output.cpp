#include "frontend/output.h"

#include <cstring>

#include "frontend/code_page.h"
#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

constexpr std::size_t name_field_size = sizeof(EntryHeader::name);

// Shown before exit_code is set, so quiet mode hides it.
int cannot_create(const char* name_tail) {
  show("\r\nUnable to create file: ");
  show(output_name());
  if (name_tail != nullptr) show(name_tail);
  state.front.exit_code = 1;
  return -1;
}

// A plain name: NUL-terminated inside its field, not empty, not "." or "..",
// no separator or drive mark of any system, no control byte (which DOS never
// allowed in a name and which would reach the terminal raw).
bool is_plain_name(const std::uint8_t* name) {
  const void* nul = std::memchr(name, 0, name_field_size);
  if (nul == nullptr || name[0] == 0) return false;
  for (const std::uint8_t* at = name; *at != 0; ++at) {
    if (*at < 0x20 || *at == 0x7F) return false;
  }
  const char* text = reinterpret_cast<const char*>(name);
  if (std::strcmp(text, ".") == 0 || std::strcmp(text, "..") == 0) return false;
  return std::strpbrk(text, "/\\:") == nullptr;
}

// Length of the target path at the start of every output name.
std::size_t target_length() {
  const FrontEndState& f = state.front;
  return static_cast<std::size_t>(f.pool + f.levels[0].append_at - f.target_path);
}

bool open_output(OpenMode mode) {
  FrontEndState& f = state.front;
  return state.sys->open_output(output_name(), target_length(), mode, f.output, f.output_taken);
}

// Pushes the level of the directory whose name is composed at name.
int enter_directory(char* name) {
  FrontEndState& f = state.front;
  f.description_length = 0;
  char* end = name + std::strlen(name);
  end[0] = state.sys->conventions().separator;
  end[1] = 0;
  ++f.level;
  f.levels[f.level].append_at = static_cast<std::uint16_t>(end + 1 - f.pool);
  f.levels[f.level].above = static_cast<std::int16_t>(f.level - 1);
  return 30;
}

int begin_directory(char* name) {
  if (!state.sys->make_directory(output_name(), target_length())) return cannot_create(nullptr);
  return enter_directory(name);
}

int open_file(int method) {
  FrontEndState& f = state.front;
  if (!f.overwrite) {
    if (!open_output(OpenMode::open_or_create)) return cannot_create(nullptr);
    if (f.output_taken == OpenTaken::created) {
      f.output_open = true;
      return method;
    }
    if (f.quiet) return 0;
    show("\r\nFile already exists: ");
    show(output_name());
    show("\r\nDo you want to overwrite it (Y or N) ? ");
    if (!ask_yes_no()) return 0;
  }
  if (!open_output(OpenMode::replace_or_create)) return cannot_create(nullptr);
  f.output_open = true;
  return method;
}

}  // namespace

const char* output_name() { return state.front.target_path; }

const char* entry_name() { return state.front.pool + state.front.levels[0].append_at; }

int prepare_output(int method) {
  FrontEndState& f = state.front;
  if (method == 31) {
    if (f.level == 0) return damaged();
    f.level = f.levels[f.level].above;
    return 31;
  }
  const std::uint8_t* stored = f.header.name;
  if (!is_plain_name(stored)) return damaged();
  char name[name_field_size * utf8_per_character + 1];
  const std::size_t length = code_page_to_utf8(stored, name);

  // The name and, for a directory, its separator and NUL must fit in the
  // room behind the target path (the room for a whole name field at least).
  char* at = f.pool + f.levels[f.level].append_at;
  const std::size_t room = length + 2 > name_field_size + 1 ? length + 2 : name_field_size + 1;
  if (at + room > f.pool + f.target_end || f.level + 1 >= max_dir_levels) {
    *at = 0;
    return cannot_create(name);
  }
  std::memcpy(at, name, length + 1);
  // A listing or a test composes the names and makes nothing.
  const bool making = !f.listing && !f.testing;
  if (method == 30) return making ? begin_directory(at) : enter_directory(at);
  return making ? open_file(method) : method;
}

void set_output_date() {
  const EntryHeader& h = state.front.header;
  state.sys->set_file_time(state.front.output, h.date, h.time);
}

bool close_output() {
  FrontEndState& f = state.front;
  if (!f.output_open) return true;
  f.output_open = false;
  if (state.sys->close(f.output)) return true;
  cannot_create(nullptr);
  return false;
}

void abandon_output() {
  FrontEndState& f = state.front;
  if (!f.output_open) return;
  f.output_open = false;
  state.sys->abandon_output(f.output);
}

}  // namespace unvok
