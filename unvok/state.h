// The extractor's one program-wide record.
//
// Every routine of the extractor works on this record: the run flags, the
// command-line words, the current entry header, the directory levels, the
// pipeline's buffers and counters with the current stage descriptor, and the
// decoders' own state. The three memory blocks (work area, output buffer,
// input and intermediate buffers) are reserved once at start-up and only
// referenced from here.
#pragma once

#include <cstdint>

#include "bitio.h"
#include "huf1.h"
#include "huf2.h"
#include "lzw.h"
#include "rle.h"
#include "services.h"
#include "sl.h"

namespace unvok {

// A stage routine: no arguments, no result; it works on the record.
using Routine = void (*)();

// The 15 routine slots of a stage descriptor, in descriptor order.
enum Slot : int {
  init_input, init_decoder, init_expander, init_check, init_output,
  process_input, process_decoder, process_expander, process_check, process_output,
  finish_input, finish_decoder, finish_expander, finish_check, finish_output,
  slot_count
};

struct StageDescriptor {
  Routine slot[slot_count];  // an empty slot is nullptr and never called
};

// The archive entry header as it is kept in memory: the 27 bytes from the
// name to the uncompressed size, in the stored layout.
struct EntryHeader {
  std::uint8_t name[13];               // NUL-terminated stored name
  std::uint32_t compressed_size;       // counted down as compressed_left
  std::uint16_t date;                  // DOS packed date
  std::uint16_t time;                  // DOS packed time
  std::uint16_t crc;                   // CRC-16 of the file contents
  std::uint32_t uncompressed_size;     // carried, not used
};

struct PipelineState {
  StageDescriptor current;             // routines of the entry being extracted
  std::uint32_t compressed_left;       // compressed bytes not yet accounted for

  // input buffer
  std::uint8_t* in_buf;
  std::uint16_t in_capacity;           // 20000, or 5500 when memory is short
  std::uint16_t in_count;              // valid bytes
  std::uint16_t in_pos;                // read position
  std::uint16_t ungarbled_to;          // bytes below this offset are un-garbled
  std::uint16_t carry_count;           // bytes a decoder keeps over the next refill
  bool in_eof;                         // the archive has no more bytes

  // intermediate buffer between decoder and expander
  std::uint8_t* mid_buf;
  std::uint16_t mid_count;
  std::uint16_t mid_capacity;          // always 20000

  // output buffer
  std::uint8_t* out_buf;
  std::uint16_t out_count;
  std::uint16_t out_capacity;          // 40000, or 5500 when memory is short

  std::uint16_t crc;                   // running CRC-16 of the output
  std::uint16_t max_code_bits;         // 13 for method 9, else 0
  std::uint8_t* work_area;             // the decoders' 40977-byte work area

  // un-garbling
  const char* password_cursor;         // next password character
};

}  // namespace unvok

// The front end's share of the record (run flags, words, headers, directory
// levels, files) is declared in frontend_state.h, kept by the front end.
#include "frontend_state.h"

namespace unvok {

struct ProgramState {
  Services* sys;                       // the operating system
  FrontEndState front;                 // run flags, words, header, levels, files
  PipelineState pipe;                  // buffers, counters, current descriptor
  RleState rle;                        // run-length expander
  LzwState lzw;                        // methods 8 and 9
  SlState sl;                          // method 10: window and copying
  BitioState bitio;                    // method 10: bit input
  Huf1State huf1;                      // method 10: position code tables
  Huf2State huf2;                      // method 10: adaptive symbol code
};

// The one program-wide record.
extern ProgramState state;

// Returns the record to its state at program start (a fresh run).
void reset_state();

// Calls a routine of the current descriptor.
inline void call(Slot slot) { state.pipe.current.slot[slot](); }

}  // namespace unvok
