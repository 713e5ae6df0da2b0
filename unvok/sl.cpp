#include "state.h"

namespace unvok {

void sl_init() {}
void sl_process() {}
void sl_finish() {}

}  // namespace unvok
