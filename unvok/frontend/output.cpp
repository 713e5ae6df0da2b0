#include "frontend/output.h"

#include <cstring>

#include "frontend/code_page.h"
#include "frontend/selection.h"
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

// Length of the target path at the start of every output name.
std::size_t target_length() {
  const FrontEndState& f = state.front;
  return static_cast<std::size_t>(f.pool + f.levels[0].append_at - f.target_path);
}

bool open_output(OpenMode mode) {
  FrontEndState& f = state.front;
  return state.sys->open_output(output_name(), target_length(), mode, f.output, f.output_taken);
}

// Pushes the level of the directory whose name, stored_length bytes as
// stored, is composed at name, with the directory entry's date and what the
// patterns decided for it.
int enter_directory(char* name, std::size_t stored_length, LevelChoice choice, bool made) {
  FrontEndState& f = state.front;
  f.description_length = 0;
  char* end = name + std::strlen(name);
  end[0] = state.sys->conventions().separator;
  end[1] = 0;
  const std::size_t stored_at = f.levels[f.level].stored_at + stored_length + 1;
  ++f.level;
  DirLevel& d = f.levels[f.level];
  d.append_at = static_cast<std::uint16_t>(end + 1 - f.pool);
  d.stored_at = static_cast<std::uint16_t>(stored_at);
  d.above = static_cast<std::int16_t>(f.level - 1);
  d.date = f.header.date;
  d.time = f.header.time;
  d.made = made;
  d.choice = choice;
  return 30;
}

// The output name cut after the directory of level k (1 or more): its
// separator becomes a NUL until the returned place is given it back.
char* cut_after_level(int k) {
  char* end = state.front.pool + state.front.levels[k].append_at - 1;
  *end = 0;
  return end;
}

// Makes the directories of the open levels that have not been made yet, from
// the outermost in; false after "Unable to create file:" when a link stands
// in the way.
bool make_missing_levels() {
  FrontEndState& f = state.front;
  const char separator = state.sys->conventions().separator;
  for (int k = 1; k <= f.level; ++k) {
    DirLevel& d = f.levels[k];
    if (d.made) continue;
    char* end = cut_after_level(k);
    const bool usable = state.sys->make_directory(output_name(), target_length());
    if (!usable) cannot_create(nullptr);
    *end = separator;
    if (!usable) return false;
    d.made = true;
  }
  return true;
}

int begin_directory(char* name, std::size_t stored_length, LevelChoice choice) {
  if (!make_missing_levels()) return -1;
  if (!state.sys->make_directory(output_name(), target_length())) return cannot_create(nullptr);
  return enter_directory(name, stored_length, choice, true);
}

// Whether a name of stored_length stored bytes fits in the room for names at
// the current level: the name and, for a directory, its separator and NUL,
// and at least a whole name field.
bool fits_name_room(std::size_t stored_length) {
  const std::size_t needed =
      stored_length + 2 > name_field_size + 1 ? stored_length + 2 : name_field_size + 1;
  return state.front.levels[state.front.level].stored_at + needed <= name_room;
}

// Gives the directory of level k (1 or more) its stored date and time, when
// it was made.
void date_level(int k) {
  const DirLevel& d = state.front.levels[k];
  if (!d.made) return;
  char* end = cut_after_level(k);
  state.sys->set_directory_time(output_name(), target_length(), d.date, d.time);
  *end = state.sys->conventions().separator;
}

int open_file(int method) {
  FrontEndState& f = state.front;
  if (!f.overwrite || f.never_overwrite) {
    if (!open_output(OpenMode::open_or_create)) return cannot_create(nullptr);
    if (f.output_taken == OpenTaken::created) {
      f.output_open = true;
      return method;
    }
    if (f.never_overwrite) {
      show("\r\nFile already exists, passed by: ");
      show(output_name());
      return entry_passed_by;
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

const char* output_name() { return state.front.target_path; }

const char* entry_name() { return state.front.pool + state.front.levels[0].append_at; }

std::size_t entry_path(char* out, std::size_t capacity) {
  const char separator = state.sys->conventions().separator;
  std::size_t n = 0;
  for (const char* at = entry_name(); *at != 0 && n + 1 < capacity; ++at) {
    out[n++] = *at == separator ? '/' : *at;
  }
  out[n] = 0;
  return n;
}

int prepare_output(int method) {
  FrontEndState& f = state.front;
  if (method == 31) {
    if (f.level == 0) return damaged();
    date_level(f.level);
    f.level = f.levels[f.level].above;
    return 31;
  }
  const std::uint8_t* stored = f.header.name;
  if (!is_plain_name(stored)) return damaged();
  char name[name_field_size * utf8_per_character + 1];
  const std::size_t length = code_page_to_utf8(stored, name);
  const std::size_t stored_length = std::strlen(reinterpret_cast<const char*>(stored));

  // A listing, a test or data to standard output composes the names and
  // makes nothing; directories are made for the entries taken. Only the
  // names that are made must fit in the room for names; nesting deeper than
  // the directory levels go is a damaged archive when nothing is made.
  const bool making = !f.listing && !f.testing && !f.to_standard_output;
  char* at = f.pool + f.levels[f.level].append_at;
  const bool fits_levels = f.level + 1 < max_dir_levels && at + length + 2 <= f.pool + f.target_end;
  if (making && (!fits_levels || !fits_name_room(stored_length))) {
    *at = 0;
    return cannot_create(name);
  }
  if (!fits_levels) return damaged();
  std::memcpy(at, name, length + 1);
  const LevelChoice choice = choose_entry();
  if (method == 30) {
    if (making && choice == LevelChoice::chosen) return begin_directory(at, stored_length, choice);
    return enter_directory(at, stored_length, choice, false);
  }
  if (choice != LevelChoice::chosen) return entry_passed_by;
  if (f.to_standard_output && !f.listing && !f.testing) f.output = f.data_out;
  if (!making) return method;
  if (!make_missing_levels()) return -1;
  return open_file(method);
}

void date_open_levels() {
  for (int k = state.front.level; k > 0; --k) date_level(k);
}

void set_output_date() {
  if (!state.front.output_open) return;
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
