// The stage pipeline as the front end drives it: the method table and the
// step after each process chain.
//
// An entry is extracted by calling the init chain of its descriptor, then the
// process chain once per load until advance_input says the entry's data is
// used up, then the finish chain. Every routine works on the program-wide
// record and reaches the next stage only through the current descriptor.
#pragma once

#include "record.h"

namespace unvok {

inline constexpr int method_table_size = 20;

// The descriptor of an extractable method below 20, or nullptr when the
// method has none.
const StageDescriptor* method_descriptor(int method);

// After each process chain: true once the entry's compressed data is used up
// (or the archive has ended); otherwise loads the next part of it.
bool advance_input();

}  // namespace unvok
