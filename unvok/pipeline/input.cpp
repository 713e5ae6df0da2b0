#include "pipeline/input.h"

#include "archive_io.h"
#include "record.h"

namespace unvok {

void input_init() {
  state.pipe.password_cursor = state.front.password;
  call(init_decoder);
}

// Un-garbles the entry's bytes of this load that are not yet done (bytes kept
// over a refill were done in the previous load): each is XORed with the next
// password character, the password repeating from its first character.
void input_process() {
  PipelineState& p = state.pipe;
  const char* cursor = p.password_cursor;
  const std::uint16_t end = entry_bytes_in_load().end;
  if (state.front.password[0] != 0 && p.ungarbled_to < end) {
    const char* const first = state.front.password;
    std::uint8_t* byte = p.in_buf + p.ungarbled_to;
    std::uint8_t* const stop = p.in_buf + end;
    while (byte != stop) {
      if (*cursor == 0) cursor = first;
      *byte++ ^= static_cast<std::uint8_t>(*cursor++);
    }
    p.ungarbled_to = end;
  }
  p.password_cursor = cursor;
  call(process_decoder);
}

}  // namespace unvok
