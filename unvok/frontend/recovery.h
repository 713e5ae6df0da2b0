// Recovery (-r): a damaged header does not end the run. The archive is
// searched from the damage on for the next plausible entry header (see
// plausible_header), one line says from where to where it was passed over,
// and reading goes on there; every file found is decoded and its CRC checked
// like any other. The run then ends with exit code 1 and the closing hint.
#pragma once

#include <cstdint>

namespace unvok {

// Judges the header at in_pos before it is read: true when it is plausible,
// or when the archive ends at it (the header reader then finds the end);
// otherwise the archive is searched from the byte after its marker, and true
// with in_pos at the header found, false when the archive ended first.
bool recover_at_header();

}  // namespace unvok
