// The ConfigBlock: defaults stored in the executable file itself.
//
// Eleven bytes in initialised data, bracketed by '{' and '}', that a tool
// finds by their bytes and patches in the executable:
//   0 '{'   1 default quiet   2 default overwrite   3 self_extract
//   4-5 archive_offset (little-endian)   6-9 not read   10 '}'
// The fields are read at run time, never folded into the code.
#pragma once

#include <cstdint>

namespace unvok {

struct ConfigValues {
  std::uint8_t quiet;
  std::uint8_t overwrite;
  std::uint8_t self_extract;
  std::uint16_t archive_offset;
};

ConfigValues read_config_block();

}  // namespace unvok
