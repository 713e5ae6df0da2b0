// The input stage of every method: un-garbling the entry's bytes with the
// password before its decoder sees them.
#pragma once

namespace unvok {

void input_init();     // the password from its first character; then the decoder's init
void input_process();  // un-garbles the entry's new bytes of this load; then the decoder's process

}  // namespace unvok
