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

// The output buffer handed to the LZW decoder as its intermediate buffer,
// and the check process as the stage that empties it: method 9's strings go
// straight into the output buffer. The caller puts mid.count back into the
// output buffer when the decoder returns.
class OutputAsMid final : public Expander {
 public:
  OutputAsMid() : mid{state.pipe.out.data, state.pipe.out.count, state.pipe.out.capacity} {}

  void expand(MidBuffer& filled) override {
    state.pipe.out.count = filled.count;
    call(process_check);
    filled.count = state.pipe.out.count;
  }

  MidBuffer mid;
};

// Whether method 9's decoder can write into the output buffer: it is no
// smaller than the intermediate buffer, which the decoder's longest string
// is sized for. With memory short it is not, and the strings go through the
// intermediate buffer and the plain expander.
bool output_takes_strings() { return state.pipe.out.capacity >= state.pipe.mid.capacity; }

// A bad code has its message. A bad width has its own, fails the run, and adds
// the damaged-file line unless the bad-code message already stands.
void report_lzw_errors() {
  const LzwDecoder& lzw = decoders().lzw;
  if (lzw.bad_code()) show("\r\nDecompression errors: invalid, damaged or encrypted file.");
  if (lzw.bad_width()) {
    show("\r\nFile is compressed using more bits than I can handle.");
    mark_damaged_data();
    if (!lzw.bad_code()) show("\r\n   Invalid, damaged or encrypted file.");
  }
}

}  // namespace

void lzw_init() {
  decoders().lzw.begin_entry(state.pipe.work_area, state.pipe.max_code_bits);
  call(init_expander);
}

void lzw_process() {
  SlotExpander next;
  decoders().lzw.decode(entry_bytes_in_load(), state.pipe.mid, next);
}

void lzw_finish() {
  SlotExpander next;
  decoders().lzw.finish(state.pipe.mid, next);
  report_lzw_errors();
  call(finish_expander);
}

void lzw_plain_process() {
  if (!output_takes_strings()) return lzw_process();
  OutputAsMid next;
  decoders().lzw.decode(entry_bytes_in_load(), next.mid, next);
  state.pipe.out.count = next.mid.count;
}

void lzw_plain_finish() {
  if (!output_takes_strings()) return lzw_finish();
  OutputAsMid next;
  decoders().lzw.finish(next.mid, next);
  state.pipe.out.count = next.mid.count;
  report_lzw_errors();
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
