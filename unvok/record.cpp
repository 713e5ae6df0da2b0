/*
 * Keeps one record, viewed through both state and decoders().
 */
#include "record.h"

#include "pipeline/decoders.h"

namespace unvok {

namespace {

DecoderRecord record;

}  // namespace

ProgramState& state = record;

DecoderRecord& decoders() { return record; }

// Assigns in place, so references stay bound.
void reset_state() { record = DecoderRecord{}; }

}  // namespace unvok
