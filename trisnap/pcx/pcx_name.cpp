// The PCX file-name rule, shared by reading and writing.
#include <cstring>

#include "pcx/pcx_module.h"

// The result points into FILENAME or NAME, so both must outlive its use.
const char* MAKEPCXFILENAME(const char* FILENAME, char (&NAME)[PCXNAMESIZE]) {
  static constexpr char EXTENSION[] = ".pcx";
  if (std::strchr(FILENAME, '.') != nullptr) return FILENAME;
  const std::size_t LENGTH = std::strlen(FILENAME);
  // The 5 bytes of EXTENSION include its terminator, so 75 characters fill NAME exactly and 76 are
  // refused.
  if (LENGTH + sizeof EXTENSION > PCXNAMESIZE) {
    NAME[0] = '\0';
    return nullptr;
  }
  std::memcpy(NAME, FILENAME, LENGTH);
  std::memcpy(NAME + LENGTH, EXTENSION, sizeof EXTENSION);
  return NAME;
}
