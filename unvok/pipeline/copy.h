// The decoders of methods 2 and 3: the entry's bytes copied as they are.
#pragma once

namespace unvok {

// The entry's bytes into the output buffer (method 2), or into the
// intermediate buffer for the expander (method 3): those of this load, then,
// without a password, the rest of the entry read straight from the archive.
void copy_stored();
void copy_packed();

}  // namespace unvok
