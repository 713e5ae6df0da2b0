// The library the stand-in module needs; the test leaves it behind.
#include <cstdint>

#include "media/media_readers.h"

extern "C" std::uint32_t stand_in_library_version() { return host::MediaReaders::current_version; }
