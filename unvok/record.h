// The extractor's one program-wide record.
//
// Every routine of the extractor works on this record: the run flags, the
// command-line words, the current entry header, the directory levels, the
// pipeline's buffers and counters with the current stage descriptor, and the
// decoders' objects. The three memory blocks (work area, output buffer, input
// and intermediate buffers) are reserved once at start-up and only referenced
// from here.
//
// This header holds what every unit reads. The decoders' objects complete the
// record in pipeline/decoders.h, so that only the stage routines that drive a
// decoder see its header; the record itself is defined there too
// (pipeline/decoders.cpp).
#pragma once

#include <cstdint>

#include "handoff/handoff.h"
#include "services/services.h"

namespace unvok {

// A stage routine: no arguments, no result; it works on the record.
using Routine = void (*)();

// The 15 routine slots of a stage descriptor, in descriptor order.
// clang-format off
enum Slot : int {
  init_input, init_decoder, init_expander, init_check, init_output,
  process_input, process_decoder, process_expander, process_check, process_output,
  finish_input, finish_decoder, finish_expander, finish_check, finish_output,
  slot_count
};
// clang-format on

struct StageDescriptor {
  Routine slot[slot_count];  // an empty slot is nullptr and never called
};

// The archive entry header as it is kept in memory: the 27 bytes from the
// name to the uncompressed size, in the stored layout.
struct EntryHeader {
  std::uint8_t name[13];            // NUL-terminated stored name
  std::uint32_t compressed_size;    // counted down as compressed_left
  std::uint16_t date;               // DOS packed date
  std::uint16_t time;               // DOS packed time
  std::uint16_t crc;                // CRC-16 of the file contents
  std::uint32_t uncompressed_size;  // carried, not used
};

struct PipelineState {
  StageDescriptor current;        // routines of the entry being extracted
  std::uint32_t compressed_left;  // compressed bytes not yet accounted for

  // input buffer
  std::uint8_t* in_buf;
  std::uint16_t in_capacity;   // 20000, or 5500 when memory is short
  std::uint16_t in_count;      // valid bytes
  std::uint16_t in_pos;        // read position
  std::uint16_t ungarbled_to;  // bytes below this offset are un-garbled
  std::uint16_t carry_count;   // bytes a decoder keeps over the next refill
  bool in_eof;                 // the archive has no more bytes
  std::uint64_t in_file_end;   // archive offset just past the bytes in_buf holds

  // intermediate buffer between decoder and expander (capacity always 20000)
  MidBuffer mid;

  // output buffer between expander and check stage
  OutBuffer out;

  std::uint16_t crc;            // running CRC-16 of the output
  std::uint16_t max_code_bits;  // 13 for method 9, else 0
  std::uint8_t* work_area;      // the decoders' 40977-byte work area

  // un-garbling
  const char* password_cursor;  // next password character
};

// The string pool holds the command-line words, each NUL-terminated, with the
// room reserved behind the archive name and the target path.
inline constexpr int word_pool_size = 16384;
inline constexpr int max_dir_levels = 128;   // directory levels, the root's included
inline constexpr int description_size = 60;  // bytes kept of an information entry's text

inline constexpr int max_patterns = 64;

// The names the extractor creates must fit in name_room stored bytes behind
// the target path (about 14 levels of full-length directory names); a
// listing or a test, which creates nothing, composes names as deep as the
// directory levels go. The room reserved behind the target path holds such
// names in UTF-8: up to three bytes a stored byte, 12 stored bytes and a
// separator a level.
inline constexpr int name_room = 200;
inline constexpr int composed_room = max_dir_levels * (12 * 3 + 1) + 1;

// How the patterns decided about a directory level and everything in it.
enum class LevelChoice : std::uint8_t {
  open,      // nothing decided: each entry is matched on its own
  chosen,    // the level matched a pattern of the entries to take
  excluded,  // the level matched a pattern of the entries to pass by
};

// One directory nesting level: where the next stored name is appended in the
// target-path buffer, and the level above (-1 for the root).
struct DirLevel {
  std::uint16_t append_at;  // pool offset of the name's place
  std::uint16_t stored_at;  // stored bytes of the names and separators before it
  std::int16_t above;       // index of the level above
  std::uint16_t date;       // the directory entry's stored date and time
  std::uint16_t time;
  bool made;           // the directory has been made (or entered) on disk
  LevelChoice choice;  // what the patterns decided for it
};

// Shell patterns from the command line, in the pool, and whether each has
// matched an entry.
struct PatternList {
  const char* text[max_patterns];
  bool matched[max_patterns];
  std::uint8_t count;
};

// The front end's share of the record: run flags, words, the current header,
// directory levels, files.
struct FrontEndState {
  // run flags
  std::uint8_t quiet;                  // /q: messages hidden while exit_code is 0
  std::uint8_t overwrite;              // /o: replace existing files without asking
  std::uint16_t exit_code;             // 0 until something fails, then 1
  std::uint16_t suggest_full_program;  // the exit step shows the closing hint
  std::uint16_t description_length;    // a description was just shown
  std::uint8_t console_lost;           // a message could not be written: exit 1
  std::uint8_t listing;                // -l: list the entries, extract nothing
  std::uint8_t testing;                // -t: decode and check every entry, write nothing
  std::uint8_t json;                   // -j: the listing in JSON, one object a line
  std::uint8_t never_overwrite;        // -n: pass by every existing file
  std::uint8_t to_standard_output;     // -p: the entries' data to standard output
  bool archive_on_input;               // the archive is standard input ("-")
  PatternList take;                    // -i: the entries to take (none: every entry)
  PatternList pass_by;                 // -e: the entries to pass by
  std::uint8_t recovering;             // -r: a damaged header is passed by to the next entry
  std::uint8_t skipped;                // a recovery passed bytes by: exit 1
  std::uint8_t failed_before;          // -r: the last file failed its CRC
  std::uint64_t resume_from;           // -r: archive offset a search begins at when the next
                                       // header is damaged: just after the marker of the last
                                       // entry read, unless its CRC proved it; else the damage
  char password[128];                  // upper-cased /g value, empty for none
  bool password_asked;                 // a bare -g: the password is asked for
  std::uint16_t code_page;             // -c: code page of names and texts, 0 for the built-in 437
  std::uint16_t characters[256];       // with code_page set: the character of each byte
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
  FileHandle archive;          // the archive, open for reading
  std::uint64_t archive_size;  // its size in bytes, when archive_sized
  bool archive_sized;          // the archive is a file whose size is known
  FileHandle output;           // the file being extracted
  OpenTaken output_taken;      // what the last open_output did
  bool output_open;            // output holds a file not yet closed
  FileHandle data_out;         // standard output, under -p and -j

  // file notes a JSON listing keeps for the next file: JSON strings,
  // comma-separated
  char json_notes[2048];
  std::uint16_t json_notes_length;

  // listing totals, and the size a test decoded
  std::uint64_t tested_size;   // bytes of the file being tested
  std::uint32_t total_files;   // file entries listed
  std::uint64_t total_size;    // their sizes
  std::uint64_t total_stored;  // their stored sizes
};

struct ProgramState {
  Services* sys;        // the operating system
  FrontEndState front;  // run flags, words, header, levels, files
  PipelineState pipe;   // buffers, counters, current descriptor
};

// The one program-wide record (its decoders are reached through decoders(),
// pipeline/decoders.h).
extern ProgramState& state;

// Returns the record, decoders included, to its state at program start.
void reset_state();

// Calls a routine of the current descriptor.
inline void call(Slot slot) { state.pipe.current.slot[slot](); }

}  // namespace unvok
