// The stage routines of methods 8, 9 and 10 and of the expanders: thin calls
// into the record's decoder objects.
#pragma once

namespace unvok {

// decoder slots of methods 8 and 9
void lzw_init();
void lzw_process();
void lzw_finish();

// decoder slots of method 9: the strings straight into the output buffer
// (through the plain expander when memory is short)
void lzw_plain_process();
void lzw_plain_finish();

// decoder slots of method 10
void method10_init();
void method10_process();
void method10_finish();

// expander slots of methods 3, 8 and 10
void rle_init();
void rle_process();
void rle_finish();

// expander process of method 9 when memory is short: the intermediate buffer
// straight into the output buffer
void plain_process();

}  // namespace unvok
