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
// decoder see its header.
#pragma once

#include <cstdint>

#include "pipeline/handoff.h"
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

}  // namespace unvok

// The front end's share of the record (run flags, words, headers, directory
// levels, files), kept by the front end.
#include "frontend/front_state.h"

namespace unvok {

struct ProgramState {
  Services* sys;        // the operating system
  FrontEndState front;  // run flags, words, header, levels, files
  PipelineState pipe;   // buffers, counters, current descriptor
};

// The one program-wide record (its decoders are reached through decoders()).
extern ProgramState& state;

// Returns the record, decoders included, to its state at program start.
void reset_state();

// Calls a routine of the current descriptor.
inline void call(Slot slot) { state.pipe.current.slot[slot](); }

}  // namespace unvok
