// The graphics library: one EGA/VGA driver held in memory, adapter detection,
// the 16-colour modes 0 (640x200), 1 (640x350) and 2 (640x480) set through
// the video BIOS, the library's 16-entry palette and single pixels.
//
// Every operation leaves a result code that graphresult() reads once. The
// library remembers the video mode that was on the screen when it was opened
// and returns to it on restorecrtmode() and closegraph().
#pragma once

#include <cstdint>

#include "emulator/video_bios.h"
#include "platform/interfaces/graphics_records.h"

namespace emulator {

class GraphicsLibrary {
 public:
  static constexpr std::int16_t detect = 0;
  static constexpr std::int16_t egavga_driver_number = 9;  // the number of the one driver
  static constexpr int highest_mode = 2;

  // `adapter_present`: whether detection finds an EGA or VGA adapter.
  explicit GraphicsLibrary(VideoBios& bios, bool adapter_present = true)
      : bios_(bios), adapter_present_(adapter_present) {}

  int register_driver(const graphics_driver& driver);
  void init(std::int16_t* driver, std::int16_t* mode, const char* path);
  int result();
  static const char* error_text(int code);
  void close();
  void restore_text_mode();
  void set_mode(int mode);
  int mode() const { return mode_; }
  bool is_open() const { return open_; }
  void get_palette(PALETTETYPE* palette) const { *palette = palette_; }
  void set_all_palette(const PALETTETYPE* palette);

  // Pixels of the 16-colour mode on the screen; outside it, or in another
  // mode, a read gives 0 and a write does nothing.
  unsigned get_pixel(int x, int y) const { return bios_.adapter().screen_pixel16(x, y); }
  void put_pixel(int x, int y, int color) {
    bios_.adapter().set_screen_pixel16(x, y, static_cast<std::uint8_t>(color));
  }

 private:
  VideoBios& bios_;
  bool adapter_present_;
  bool registered_ = false;  // the EGA/VGA driver is held in memory
  bool open_ = false;
  int result_ = GRAPHICS_OK;
  int mode_ = 0;                               // graphics mode last set
  std::uint8_t saved_mode_ = bios::MODE_TEXT;  // video mode before init
  PALETTETYPE palette_{};
};

}  // namespace emulator
