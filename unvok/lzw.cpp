/*
 * Defines three LZW stage functions that return without touching any state.
 */
#include "state.h"

namespace unvok {

void lzw_init() {}
void lzw_process() {}
void lzw_finish() {}

}  // namespace unvok
