// The stage routines of the method table. Each works on the program-wide
// record and calls on through the current descriptor.
#pragma once

#include "pipeline/handoff.h"
#include "record.h"

namespace unvok {

// A routine that only calls the next stage's routine of the same kind.
template <Slot next>
void pass_on() {
  call(next);
}

// input: un-garbling
void input_init();
void input_process();  // un-garbles the entry's new bytes of this load

// check: CRC-16 of the output
void check_init();
void check_process();  // crc_update over the output buffer, then the output process
void output_init();

// decoders of methods 2 and 3
void copy_stored();  // in_buf straight into the output buffer
void copy_packed();  // in_buf into the intermediate buffer for the expander

// decoders of methods 8, 9 and 10 and the run-length expander: thin calls
// into the record's objects
void lzw_init();
void lzw_process();
void lzw_finish();
void method10_init();
void method10_process();
void method10_finish();
void rle_init();
void rle_process();
void rle_finish();
void pass_through();  // method 9: the intermediate buffer straight into the output buffer

// The expander process as the next stage of a decoder object.
class SlotExpander final : public Expander {
 public:
  void expand(MidBuffer&) override { call(process_expander); }
};

// The check process as the next stage of the expander object.
class SlotCheck final : public CheckStage {
 public:
  void check(OutBuffer&) override { call(process_check); }
};

}  // namespace unvok
