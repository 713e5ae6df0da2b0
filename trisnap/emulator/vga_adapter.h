// The emulated VGA adapter.
//
// Colour registers (the DAC): 256 registers of three 6-bit components (red,
// green, blue; 0 to 63). They are reached through three ports:
//   0x3C7  write: read index; the next three reads of 0x3C9 give red, green
//          and blue of that register, then the index moves on.
//          read: the DAC state, 3 (reading) after a read index was set, 0
//          (writing) after a write index was set.
//   0x3C8  write: write index; the next three writes of 0x3C9 set red, green
//          and blue (low 6 bits kept), then the index moves on (255 wraps to 0).
//          read: the write index.
//   0x3C9  data, with the component cycle described above. Setting either
//          index restarts the cycle at red.
//
// Palette: in the 16-colour modes a pixel's colour number (0 to 15) selects
// one of 16 palette entries, and each entry names a colour register.
//
// Modes: text; 320x200 with 256 colours, where a pixel's byte selects a
// colour register directly and pixel (x, y) is byte y x 320 + x of the
// segment at 0xA000; 640x200, 640x350 and 640x480 with 16 colours, held as
// one colour number per byte. A mode change clears the video memory.
//
// The adapter answers its three DAC ports on the machine's I/O bus. The mode,
// the palette and the video memory are reached directly, as the BIOS and the
// graphics library do. Observers hear of each mode change just before it
// happens, so the screen being left can still be read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "emulator/io_device.h"

namespace emulator {

enum class VideoMode { text, vga256, ega640x200, ega640x350, ega640x480 };

struct Rgb6 {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb6&) const = default;
};

class VgaAdapter;

class ScreenObserver {
 public:
  virtual ~ScreenObserver() = default;
  // The adapter is about to leave `adapter.mode()` for `next`.
  virtual void mode_changing(const VgaAdapter& adapter, VideoMode next) = 0;
};

class VgaAdapter final : public IoDevice {
 public:
  static constexpr int register_count = 256;
  static constexpr int palette_entries = 16;
  static constexpr std::uint32_t memory_size = 640 * 480;  // also covers the 64 KiB segment

  static constexpr std::uint16_t port_read_index = 0x3C7;
  static constexpr std::uint16_t port_write_index = 0x3C8;
  static constexpr std::uint16_t port_data = 0x3C9;

  VgaAdapter();

  static constexpr std::uint8_t dac_reading = 3;
  static constexpr std::uint8_t dac_writing = 0;

  // Port handlers of the DAC; other ports read 0xFF and ignore writes.
  void write(std::uint16_t port, std::uint8_t value) override;
  std::uint8_t read(std::uint16_t port) override;

  Rgb6 color_register(int reg) const { return dac_[static_cast<std::uint8_t>(reg)]; }

  std::uint8_t palette_entry(int index) const { return palette_[index & 15]; }
  void set_palette_entry(int index, std::uint8_t reg) { palette_[index & 15] = reg; }

  VideoMode mode() const { return mode_; }
  bool graphics() const { return mode_ != VideoMode::text; }
  // Pixels per line and lines of the mode on the screen; 0 in text mode.
  // Kept with the mode, since every pixel access checks them.
  int width() const { return width_; }
  int height() const { return height_; }
  void set_mode(VideoMode mode);

  // The video memory: 307,200 bytes. In mode 13h its first 65,536 bytes are
  // the segment at 0xA000; in the 16-colour modes byte y x 640 + x holds the
  // colour number of pixel (x, y).
  std::uint8_t* memory() { return memory_.data(); }
  const std::uint8_t* memory() const { return memory_.data(); }

  // Colour number of a 16-colour pixel; the caller keeps (x, y) on screen.
  std::uint8_t pixel16(int x, int y) const { return memory_[y * 640 + x]; }
  void set_pixel16(int x, int y, std::uint8_t color) { memory_[y * 640 + x] = color & 15; }

  // The same for any point: off the screen, or in a mode other than the
  // 16-colour ones, a read gives 0 and a write does nothing. One test of
  // both coordinates, since a picture is drawn a pixel at a time.
  std::uint8_t screen_pixel16(int x, int y) const {
    return on_screen16(x, y) ? pixel16(x, y) : std::uint8_t{0};
  }
  void set_screen_pixel16(int x, int y, std::uint8_t color) {
    if (on_screen16(x, y)) set_pixel16(x, y, color);
  }

  void add_observer(ScreenObserver* observer) { observers_.push_back(observer); }
  void remove_observer(ScreenObserver* observer);

 private:
  bool on_screen16(int x, int y) const {
    return static_cast<unsigned>(x) < width16_ && static_cast<unsigned>(y) < height16_;
  }

  std::array<Rgb6, register_count> dac_{};
  std::uint8_t read_index_ = 0;           // register the next data read comes from
  std::uint8_t write_index_ = 0;          // register the next data write goes to
  std::uint8_t component_ = 0;            // 0 red, 1 green, 2 blue of the current cycle
  std::uint8_t dac_state_ = dac_writing;  // dac_reading or dac_writing

  std::array<std::uint8_t, palette_entries> palette_{};
  VideoMode mode_ = VideoMode::text;
  int width_ = 0;
  int height_ = 0;
  unsigned width16_ = 0;  // width_ and height_ in the 16-colour modes, else 0
  unsigned height16_ = 0;
  std::vector<std::uint8_t> memory_;
  std::vector<ScreenObserver*> observers_;
};

}  // namespace emulator
