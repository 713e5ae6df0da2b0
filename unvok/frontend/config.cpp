#include "frontend/config.h"

namespace unvok {

namespace {

// Volatile: the values in the file are what counts, so every read goes to memory.
[[gnu::used]] volatile std::uint8_t config_block[11] = {
    0x7B,        // '{'
    0,           // default quiet
    0,           // default overwrite
    0,           // self_extract
    0x00, 0x00,  // archive_offset
    0x80, 0x04,  // not read
    0x99, 0x01,  // not read
    0x7D,        // '}'
};

}  // namespace

ConfigValues read_config_block() {
  ConfigValues v;
  v.quiet = config_block[1];
  v.overwrite = config_block[2];
  v.self_extract = config_block[3];
  v.archive_offset = static_cast<std::uint16_t>(config_block[4] | (config_block[5] << 8));
  return v;
}

}  // namespace unvok
