/*
 * Forwards the video services to the BIOS and VGA adapter of whichever machine is bound at the
 * moment of the call. Nothing is cached here, so a nested binding takes effect at once, and a call
 * without a binding ends the process.
 */
#include "platform/bios.h"

#include "platform/machine_binding.h"

namespace bios {

void set_video_mode(std::uint8_t mode) { platform::bound().machine().bios().set_mode(mode); }

std::uint8_t get_video_mode() { return platform::bound().machine().bios().mode(); }

void set_color_register(std::uint16_t reg, std::uint8_t red, std::uint8_t green,
                        std::uint8_t blue) {
  platform::bound().machine().bios().set_color_register(reg, red, green, blue);
}

void set_color_block(std::uint16_t first, std::uint16_t count, const std::uint8_t* table) {
  platform::bound().machine().bios().set_color_block(first, count, table);
}

// The three results are stored unconditionally, so no pointer may be null.
void read_color_register(std::uint16_t reg, std::uint8_t* red, std::uint8_t* green,
                         std::uint8_t* blue) {
  emulator::Rgb6 c = platform::bound().machine().bios().read_color_register(reg);
  *red = c.red;
  *green = c.green;
  *blue = c.blue;
}

void read_color_block(std::uint16_t first, std::uint16_t count, std::uint8_t* table) {
  platform::bound().machine().bios().read_color_block(first, count, table);
}

// The pointer leads into the bound machine's adapter; fetch it again after the binding changes.
std::uint8_t* video_segment_a000() { return platform::bound().machine().vga().memory(); }

}  // namespace bios
