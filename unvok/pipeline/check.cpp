/*
 * Carries the entry's CRC across output buffers, each counted before the output process can empty
 * it.
 */
#include "pipeline/check.h"

#include "pipeline/crc16.h"
#include "record.h"

namespace unvok {

void check_init() {
  state.pipe.crc = 0;
  call(init_output);
}

void check_process() {
  PipelineState& p = state.pipe;
  p.crc = crc_update(p.crc, p.out.data, p.out.count);
  call(process_output);
}

void output_init() {}

}  // namespace unvok
