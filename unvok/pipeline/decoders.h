// The program-wide record seen whole: its shared part and the objects of the
// decoders and the run-length expander. Only the stage routines that drive
// them include this.
#pragma once

#include "lzw/lzw_decoder.h"
#include "method10/window.h"
#include "pipeline/rle.h"
#include "record.h"

namespace unvok {

struct DecoderRecord : ProgramState {
  LzwDecoder lzw;            // methods 8 and 9
  Method10Decoder method10;  // method 10
  RunLengthExpander rle;     // methods 3, 8 and 10
};

// The record behind `state`, with its decoders.
DecoderRecord& decoders();

}  // namespace unvok
