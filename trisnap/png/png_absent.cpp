// PNG files in a build without the PNG library: none are written, and the
// program refuses the setting that asks for them before it starts.
#include "png/png.h"
#include "status.h"

bool PNGWRITERPRESENT() { return false; }

std::int16_t WRITEPNGFILE(const char*, std::uint16_t, std::uint16_t) { return PCX_CREATE; }
