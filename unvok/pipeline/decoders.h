// The program-wide record seen whole: its shared part and the decoders'
// objects. Only the stage routines that drive a decoder include this.
#pragma once

#include "lzw/lzw_decoder.h"
#include "method10/window.h"
#include "record.h"

namespace unvok {

struct DecoderRecord : ProgramState {
  LzwDecoder lzw;                      // methods 8 and 9
  Method10Decoder method10;            // method 10
};

// The record behind `state`, with its decoders.
DecoderRecord& decoders();

}  // namespace unvok
