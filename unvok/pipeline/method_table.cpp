/*
 * Maps a method number to the fifteen routines that form its init, process and finish chains. Each
 * chain runs from slot to slot, so a stage with nothing to do still needs a forwarding entry; a
 * null slot may stand only where no chain arrives.
 */
#include "archive_io.h"
#include "pipeline/check.h"
#include "pipeline/copy.h"
#include "pipeline/decoder_stages.h"
#include "pipeline/input.h"
#include "pipeline/pipeline.h"
#include "record.h"

namespace unvok {

namespace {

// A routine that only calls the next stage's routine of the same kind.
template <Slot next>
void pass_on() {
  call(next);
}

// Slot order: init, process and finish of input, decoder, expander, check, output.
// clang-format off
constexpr StageDescriptor stored_method = {{
    input_init, pass_on<init_expander>, pass_on<init_check>, check_init, output_init,
    input_process, copy_stored, pass_on<process_check>, check_process, write_output,
    write_output, nullptr, nullptr, nullptr, nullptr,
}};

// The decoder's finish only forwards because copy_packed holds nothing back between loads;
// rle_finish checks what is left in the output buffer before write_output ends the chain.
constexpr StageDescriptor packed_method = {{
    input_init, pass_on<init_expander>, rle_init, check_init, output_init,
    input_process, copy_packed, rle_process, check_process, write_output,
    pass_on<finish_decoder>, pass_on<finish_expander>, rle_finish, pass_on<finish_output>,
    write_output,
}};

constexpr StageDescriptor lzw_rle_method = {{
    input_init, lzw_init, rle_init, check_init, output_init,
    input_process, lzw_process, rle_process, check_process, write_output,
    pass_on<finish_decoder>, lzw_finish, rle_finish, pass_on<finish_output>, write_output,
}};

// plain_process runs only when lzw_plain_process falls back to the intermediate buffer. The plain
// copy keeps no state, so the expander's other slots forward.
constexpr StageDescriptor lzw_plain_method = {{
    input_init, lzw_init, pass_on<init_check>, check_init, output_init,
    input_process, lzw_plain_process, plain_process, check_process, write_output,
    pass_on<finish_decoder>, lzw_plain_finish, pass_on<finish_check>, pass_on<finish_output>,
    write_output,
}};

constexpr StageDescriptor window_method = {{
    input_init, method10_init, rle_init, check_init, output_init,
    input_process, method10_process, rle_process, check_process, write_output,
    pass_on<finish_decoder>, method10_finish, rle_finish, pass_on<finish_output>, write_output,
}};

// The index is the method number: &stored_method stands at 2, &window_method at 10.
constexpr const StageDescriptor* method_table[method_table_size] = {
    nullptr, nullptr, &stored_method, &packed_method, nullptr,
    nullptr, nullptr, nullptr, &lzw_rle_method, &lzw_plain_method,
    &window_method, nullptr, nullptr, nullptr, nullptr,
    nullptr, nullptr, nullptr, nullptr, nullptr,
};

// clang-format on

}  // namespace

const StageDescriptor* method_descriptor(int method) {
  // -1 and 20 both give nullptr rather than a read outside the table.
  if (method < 0 || method >= method_table_size) return nullptr;
  return method_table[method];
}

}  // namespace unvok
