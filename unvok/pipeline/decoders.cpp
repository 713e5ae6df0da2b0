// The program-wide record's storage, with the decoders' objects that complete
// it: `state` and reset_state() (record.h) are defined here, where the
// decoders are known, so the record's own header needs none of theirs.
#include "pipeline/decoders.h"

#include <memory>
#include <new>

namespace unvok {

namespace {

DecoderRecord record;

}  // namespace

ProgramState& state = record;

DecoderRecord& decoders() { return record; }

// Each part afresh. The LZW decoder is only constructed again: its places
// and history need no initial contents, and clearing them would touch over
// half a megabyte at every start.
void reset_state() {
  static_cast<ProgramState&>(record) = ProgramState{};
  std::destroy_at(&record.lzw);
  ::new (&record.lzw) LzwDecoder;
  record.method10 = Method10Decoder{};
  record.rle = RunLengthExpander{};
}

}  // namespace unvok
