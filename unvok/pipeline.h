// The stage pipeline: the method table, the pass-on routines and the stages
// that are not decoders (input with un-garbling, the stored and packed copy
// routines, the CRC check) and advance_input.
//
// Every routine works on the program-wide record and reaches the next stage
// only through the current descriptor (call(slot)).
#pragma once

#include <cstdint>

#include "state.h"

namespace unvok {

inline constexpr int method_table_size = 20;

// The descriptor of an extractable method below 20, or nullptr when the
// method has none.
const StageDescriptor* method_descriptor(int method);

// A routine that only calls the next stage's routine of the same kind.
template <Slot next>
void pass_on() {
  call(next);
}

void input_init();
void input_process();   // un-garbles the entry's new bytes of this load
void check_init();
void check_process();   // crc_update over out_buf, then the output process
void output_init();

void copy_stored();     // method 2 decoder: in_buf straight into out_buf
void copy_packed();     // method 3 decoder: in_buf into mid_buf for the expander

// After each process chain: true once the entry's compressed data is used up
// (or the archive has ended); otherwise loads the next part of it.
bool advance_input();

}  // namespace unvok
