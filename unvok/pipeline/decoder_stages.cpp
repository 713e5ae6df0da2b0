// The stage routines of methods 8, 9 and 10 and of the run-length expander:
// each hands the record's object its input (this entry's bytes of this load,
// or the intermediate buffer), the buffer it fills and the next stage's
// process, and reports what a decoder met at the finish.
#include "pipeline/decoder_stages.h"

#include "archive_io.h"
#include "messages.h"
#include "pipeline/decoders.h"
#include "record.h"

namespace unvok {

namespace {

// The expander process as the next stage of a decoder object.
class SlotExpander final : public Expander {
 public:
  void expand(MidBuffer&) override { call(process_expander); }
};

// The check process as the next stage of an expander.
class SlotCheck final : public CheckStage {
 public:
  void check(OutBuffer&) override { call(process_check); }
};

}  // namespace

void lzw_init() {
  decoders().lzw.begin_entry(state.pipe.work_area, state.pipe.max_code_bits);
  call(init_expander);
}

void lzw_process() {
  SlotExpander next;
  decoders().lzw.decode(entry_bytes_in_load(), state.pipe.mid, next);
}

// A bad code has its message. A bad width has its own, fails the run, and adds
// the damaged-file line unless the bad-code message already stands.
void lzw_finish() {
  SlotExpander next;
  LzwDecoder& lzw = decoders().lzw;
  lzw.finish(state.pipe.mid, next);
  if (lzw.bad_code()) show("\r\nDecompression errors: invalid, damaged or encrypted file.");
  if (lzw.bad_width()) {
    show("\r\nFile is compressed using more bits than I can handle.");
    mark_damaged_data();
    if (!lzw.bad_code()) show("\r\n   Invalid, damaged or encrypted file.");
  }
  call(finish_expander);
}

void method10_init() {
  decoders().method10.begin_entry(state.pipe.work_area);
  call(init_expander);
}

void method10_process() {
  SlotExpander next;
  keep_unread(decoders().method10.decode(entry_bytes_in_load(), state.pipe.mid, next));
}

void method10_finish() {
  SlotExpander next;
  decoders().method10.finish(state.pipe.mid, next);
  call(finish_expander);
}

void rle_init() {
  decoders().rle.begin_entry();
  call(init_check);
}

void rle_process() {
  SlotCheck next;
  decoders().rle.expand(state.pipe.mid, state.pipe.out, next);
}

void rle_finish() {
  SlotCheck next;
  decoders().rle.finish(state.pipe.out, next);
  call(finish_check);
}

void plain_process() {
  SlotCheck next;
  expand_plain(state.pipe.mid, state.pipe.out, next);
}

}  // namespace unvok
