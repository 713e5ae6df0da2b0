/*
 * Carries out the DAC port protocol and mode changes on the adapter's state. Setting an index
 * picks a register and restarts component_, which data reads and data writes share, so a
 * half-finished triple in one direction would shift the colours of the other. A mode change
 * informs the observers, replaces the dimensions and then clears the memory.
 */
#include "emulator/vga_adapter.h"

#include <algorithm>
#include <cstring>

namespace emulator {

namespace {

int mode_width(VideoMode mode) {
  switch (mode) {
    case VideoMode::text: return 0;
    case VideoMode::vga256: return 320;
    default: return 640;
  }
}

int mode_height(VideoMode mode) {
  switch (mode) {
    case VideoMode::text: return 0;
    case VideoMode::vga256: return 200;
    case VideoMode::ega640x200: return 200;
    case VideoMode::ega640x350: return 350;
    case VideoMode::ega640x480: return 480;
  }
  return 0;
}

}  // namespace

VgaAdapter::VgaAdapter() : memory_(memory_size, 0) {
  for (int i = 0; i < palette_entries; ++i) palette_[i] = static_cast<std::uint8_t>(i);
}

void VgaAdapter::write(std::uint16_t port, std::uint8_t value) {
  switch (port) {
    case port_read_index:
      read_index_ = value;
      component_ = 0;
      dac_state_ = dac_reading;
      break;
    case port_write_index:
      write_index_ = value;
      component_ = 0;
      dac_state_ = dac_writing;
      break;
    case port_data: {
      Rgb6& reg = dac_[write_index_];
      std::uint8_t v = value & 63;
      if (component_ == 0)
        reg.red = v;
      else if (component_ == 1)
        reg.green = v;
      else
        reg.blue = v;
      if (++component_ == 3) {
        component_ = 0;
        // The index is eight bits wide, so it wraps from 255 to 0 and stays inside dac_.
        ++write_index_;
      }
      break;
    }
    default: break;
  }
}

std::uint8_t VgaAdapter::read(std::uint16_t port) {
  switch (port) {
    case port_read_index: return dac_state_;
    case port_write_index: return write_index_;
    case port_data: {
      const Rgb6& reg = dac_[read_index_];
      std::uint8_t v = component_ == 0 ? reg.red : component_ == 1 ? reg.green : reg.blue;
      if (++component_ == 3) {
        component_ = 0;
        ++read_index_;
      }
      return v;
    }
    default: return 0xFF;
  }
}

void VgaAdapter::set_mode(VideoMode mode) {
  // Observers must not add or remove observers from this call, as that would invalidate the loop's
  // iterators.
  for (ScreenObserver* observer : observers_) observer->mode_changing(*this, mode);
  mode_ = mode;
  width_ = mode_width(mode);
  height_ = mode_height(mode);
  const bool sixteen_colors = mode != VideoMode::text && mode != VideoMode::vga256;
  // Limits of 0 make on_screen16 reject every point, since no unsigned value is below 0. A
  // negative coordinate fails the same test: -1 converts to a huge unsigned value.
  width16_ = sixteen_colors ? static_cast<unsigned>(width_) : 0;
  height16_ = sixteen_colors ? static_cast<unsigned>(height_) : 0;
  std::memset(memory_.data(), 0, memory_.size());
}

void VgaAdapter::remove_observer(ScreenObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace emulator
