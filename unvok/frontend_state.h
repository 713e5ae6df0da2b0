// The front end's share of the program-wide record.
#pragma once

#include <cstdint>

namespace unvok {

struct FrontEndState {
  // run flags
  std::uint8_t quiet;                  // /q: messages hidden while exit_code is 0
  std::uint8_t overwrite;              // /o: replace existing files without asking
  std::uint16_t exit_code;             // 0 until something fails, then 1
  std::uint16_t suggest_full_program;  // the exit step shows the closing hint
  std::uint16_t description_length;    // a description was just shown
  char password[128];                  // upper-cased /g value, empty for none
};

}  // namespace unvok
