// The decoders of methods 2 and 3: the entry's bytes copied as they are.
#pragma once

namespace unvok {

void copy_stored();  // this load's bytes straight into the output buffer (method 2)
void copy_packed();  // this load's bytes into the intermediate buffer for the expander (method 3)

}  // namespace unvok
