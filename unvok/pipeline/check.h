// The check stage of every method: the CRC-16 of the output, then the output
// stage; and the output stage's init, which has nothing to set up.
#pragma once

namespace unvok {

void check_init();     // the CRC from 0; then the output's init
void check_process();  // crc_update over the output buffer; then the output's process
void output_init();

}  // namespace unvok
