// The front end's share of the program-wide record.
//
// Included by record.h after EntryHeader; not meant to be included alone.
#pragma once

#include <cstdint>

#include "services/services.h"

namespace unvok {

// The string pool holds the command-line words (each NUL-terminated, with the
// room reserved behind the archive name and the target path).
inline constexpr int word_pool_size = 16384;
inline constexpr int max_dir_levels = 128;
inline constexpr int description_size = 60;

// One directory nesting level: where the next stored name is appended in the
// target-path buffer, and the level above (-1 for the root).
struct DirLevel {
  std::uint16_t append_at;  // pool offset of the name's place
  std::int16_t above;       // index of the level above
};

struct FrontEndState {
  // run flags
  std::uint8_t quiet;                  // /q: messages hidden while exit_code is 0
  std::uint8_t overwrite;              // /o: replace existing files without asking
  std::uint16_t exit_code;             // 0 until something fails, then 1
  std::uint16_t suggest_full_program;  // the exit step shows the closing hint
  std::uint16_t description_length;    // a description was just shown
  char password[128];                  // upper-cased /g value, empty for none
  std::uint8_t self_extract;           // from the ConfigBlock: the archive is our own file
  std::uint16_t archive_offset;        // from the ConfigBlock: where that archive begins

  // command-line words
  char pool[word_pool_size];  // the words, NUL-terminated, with their room
  std::uint16_t pool_used;    // bytes of the pool taken
  const char* cursor;         // next character of a split argument string
  int next_argument;          // next argument of a word-per-argument line
  char* own_path;             // word slots: all start at the empty string
  char* archive_name;
  char* target_path;
  char* extra_word;
  std::uint16_t target_end;  // pool offset just past the target path's room

  // current entry
  EntryHeader header;                  // the last extractable header read
  char description[description_size];  // text of the last information entry

  // directory levels
  DirLevel levels[max_dir_levels];  // levels[0] is the root
  std::int16_t level;               // index of the current level

  // files
  FileHandle archive;      // the archive, open for reading
  FileHandle output;       // the file being extracted
  OpenTaken output_taken;  // what the last open_output did
};

}  // namespace unvok
