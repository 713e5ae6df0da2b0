// Modules that stand where the media module belongs but cannot serve the
// program: built with STAND_IN_NEEDS_LIBRARY it needs a shared library that
// is not there when the test runs; built without, it is of another build,
// its table one interface version ahead. Neither opens anything.
#include "media/media_readers.h"

#ifdef STAND_IN_NEEDS_LIBRARY
extern "C" std::uint32_t stand_in_library_version();
#endif

extern "C" __attribute__((visibility("default"))) const host::MediaReaders*
trisnap_media_readers() {
#ifdef STAND_IN_NEEDS_LIBRARY
  static const host::MediaReaders readers{stand_in_library_version(), nullptr, false};
#else
  static const host::MediaReaders readers{host::MediaReaders::current_version + 1, nullptr, false};
#endif
  return &readers;
}
