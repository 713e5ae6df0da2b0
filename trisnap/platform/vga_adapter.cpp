/*
 * Keeps the state of an emulated VGA: colour registers reached through ports, a 16-entry palette,
 * the mode and one byte of memory per pixel. Port writes and mode changes only alter that state;
 * render() combines it into an RGB frame on request.
 */
#include "platform/vga_adapter.h"

#include <algorithm>

namespace platform {

VgaAdapter::VgaAdapter() : memory_(kMemorySize, 0) {
  // Each palette entry starts out naming the colour register of its own number.
  for (int i = 0; i < kPaletteEntries; ++i) palette_[i] = static_cast<std::uint8_t>(i);
}

void VgaAdapter::write_port(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case kPortReadIndex:
      read_index_ = value;
      // Reads and writes share component_, so setting either index restarts at red and drops a
      // half-finished triple.
      component_ = 0;
      dac_state_ = 0;
      break;
    case kPortWriteIndex:
      write_index_ = value;
      component_ = 0;
      dac_state_ = 3;
      break;
    case kPortData: {
      Rgb6& reg = dac_[write_index_];
      std::uint8_t v = value & 63;
      if (component_ == 0) reg.red = v;
      else if (component_ == 1) reg.green = v;
      else reg.blue = v;
      // After blue the index moves on, so a program can load a run of registers by setting the
      // index once and sending three bytes for each.
      if (++component_ == 3) {
        component_ = 0;
        ++write_index_;
      }
      break;
    }
    default:
      break;
  }
}

std::uint8_t VgaAdapter::read_port(std::uint16_t port) {
  switch (port) {
    case kPortReadIndex:
      return dac_state_;
    case kPortWriteIndex:
      return write_index_;
    case kPortData: {
      const Rgb6& reg = dac_[read_index_];
      std::uint8_t v = component_ == 0 ? reg.red : component_ == 1 ? reg.green : reg.blue;
      if (++component_ == 3) {
        component_ = 0;
        ++read_index_;
      }
      return v;
    }
    default:
      return 0xFF;
  }
}

int VgaAdapter::width() const {
  switch (mode_) {
    case VideoMode::text: return 0;
    case VideoMode::vga256: return 320;
    default: return 640;
  }
}

int VgaAdapter::height() const {
  switch (mode_) {
    case VideoMode::text: return 0;
    case VideoMode::vga256: return 200;
    case VideoMode::ega640x200: return 200;
    case VideoMode::ega640x350: return 350;
    case VideoMode::ega640x480: return 480;
  }
  return 0;
}

void VgaAdapter::set_mode(VideoMode mode) {
  // Observers are called before anything changes, so they can still render the old mode's picture
  // from the adapter they are given.
  for (ScreenObserver* observer : observers_) observer->mode_changing(*this, mode);
  mode_ = mode;
  std::fill(memory_.begin(), memory_.end(), 0);
}

void VgaAdapter::remove_observer(ScreenObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void VgaAdapter::render(Frame& frame) const {
  frame.text = !graphics();
  frame.width = width();
  frame.height = height();
  const std::size_t pixels = static_cast<std::size_t>(frame.width) * frame.height;
  frame.rgb.resize(pixels * 3);
  // Text mode has size 0 x 0, so the frame ends here with an empty pixel buffer.
  if (pixels == 0) return;

  // Host colour of each possible pixel byte, through the palette in the
  // 16-colour modes.
  std::array<std::array<std::uint8_t, 3>, kRegisters> host{};
  // Colours are converted once per register value, which leaves a single table lookup for each
  // pixel.
  for (int v = 0; v < kRegisters; ++v) {
    // In 256-colour mode the pixel byte is the register number. Otherwise its low four bits pick a
    // palette entry that names the register: with the initial palette, 0x15 shows register 5.
    const Rgb6& c = mode_ == VideoMode::vga256 ? dac_[v] : dac_[palette_[v & 15]];
    host[v] = {expand_component(c.red), expand_component(c.green), expand_component(c.blue)};
  }
  std::uint8_t* out = frame.rgb.data();
  for (std::size_t i = 0; i < pixels; ++i, out += 3) {
    const auto& c = host[memory_[i]];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
  }
}

}  // namespace platform
