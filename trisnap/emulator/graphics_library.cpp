/*
 * Sets graphics modes through the BIOS and keeps its own copy of the palette beside the adapter's.
 * A driver has to be registered before init() can open the library, and mode and palette changes
 * are refused until it is open. Failures are left in result_, where a later operation can
 * overwrite them, until result() hands the code out and clears it. A failed init() also puts its
 * code into *driver and leaves the screen alone.
 */
#include "emulator/graphics_library.h"

#include <algorithm>

const graphics_driver egavga_driver = {"EGAVGA", 3};

namespace emulator {
namespace {

constexpr std::uint8_t bios_modes[GraphicsLibrary::highest_mode + 1] = {
    bios::MODE_640X200, bios::MODE_640X350, bios::MODE_640X480};

// The registers the 16 colour numbers select after a mode set: those the
// BIOS mode set loads into the adapter's palette.
constexpr PALETTETYPE default_palette = [] {
  PALETTETYPE palette{static_cast<std::uint8_t>(standard_palette.size()), {}};
  for (std::size_t i = 0; i < standard_palette.size(); ++i)
    palette.COLORS[i] = static_cast<std::int8_t>(standard_palette[i]);
  return palette;
}();

}  // namespace

int GraphicsLibrary::register_driver(const graphics_driver& driver) {
  // The address is compared, not the contents, so a copy of the record is refused.
  if (&driver != &egavga_driver) {
    result_ = GRAPHICS_BAD_DRIVER;
    return GRAPHICS_BAD_DRIVER;
  }
  registered_ = true;
  result_ = GRAPHICS_OK;
  return egavga_driver_number;
}

void GraphicsLibrary::init(std::int16_t* driver, std::int16_t* mode, const char* path) {
  (void)path;  // driver files are never read: only a registered driver loads
  // Detection replaces the caller's mode with the highest one; the range check further down
  // matters for an explicit driver number.
  if (*driver == detect) {
    if (!adapter_present_) {
      result_ = GRAPHICS_NO_ADAPTER;
      *driver = static_cast<std::int16_t>(result_);
      return;
    }
    *driver = egavga_driver_number;
    *mode = highest_mode;
  } else if (*driver != egavga_driver_number) {
    result_ = GRAPHICS_BAD_DRIVER;
    *driver = static_cast<std::int16_t>(result_);
    return;
  }
  if (!registered_) {
    result_ = GRAPHICS_NO_DRIVER;
    *driver = static_cast<std::int16_t>(result_);
    return;
  }
  if (*mode < 0 || *mode > highest_mode) {
    result_ = GRAPHICS_BAD_MODE;
    *driver = static_cast<std::int16_t>(result_);
    return;
  }
  // Only an init() that finds the library closed records the mode; a repeated one would save a
  // graphics mode, and close() would return to that.
  if (!open_) saved_mode_ = bios_.mode();
  open_ = true;
  set_mode(*mode);
}

int GraphicsLibrary::result() {
  int code = result_;
  result_ = GRAPHICS_OK;
  return code;
}

const char* GraphicsLibrary::error_text(int code) {
  switch (code) {
    case GRAPHICS_OK: return "no error";
    case GRAPHICS_NOT_OPEN: return "graphics library not open";
    case GRAPHICS_NO_ADAPTER: return "no EGA or VGA graphics adapter found";
    case GRAPHICS_NO_DRIVER: return "graphics driver not registered and no driver file found";
    case GRAPHICS_BAD_DRIVER: return "unknown graphics driver";
    case GRAPHICS_BAD_MODE: return "graphics mode not offered by the driver";
    default: return "unknown graphics error";
  }
}

void GraphicsLibrary::close() {
  if (!open_) return;
  // This has to run while open_ is still true, or it would refuse and leave the graphics mode on
  // the screen.
  restore_text_mode();
  open_ = false;
}

void GraphicsLibrary::restore_text_mode() {
  if (!open_) {
    result_ = GRAPHICS_NOT_OPEN;
    return;
  }
  // The library stays open here, so set_mode() can go back to graphics afterwards.
  if (bios_.mode() != saved_mode_) bios_.set_mode(saved_mode_);
  result_ = GRAPHICS_OK;
}

void GraphicsLibrary::set_mode(int mode) {
  if (!open_) {
    result_ = GRAPHICS_NOT_OPEN;
    return;
  }
  if (mode < 0 || mode > highest_mode) {
    result_ = GRAPHICS_BAD_MODE;
    return;
  }
  bios_.set_mode(bios_modes[mode]);
  mode_ = mode;
  palette_ = default_palette;
  result_ = GRAPHICS_OK;
}

void GraphicsLibrary::set_all_palette(const PALETTETYPE* palette) {
  if (!open_) {
    result_ = GRAPHICS_NOT_OPEN;
    return;
  }
  const int n = std::min<int>(palette->SIZE, VgaAdapter::palette_entries);
  for (int i = 0; i < n; ++i) {
    // A negative entry leaves its colour as it is, and others keep their low six bits: -1, 5, 70
    // skips colour 0, sets colour 1 to 5 and colour 2 to 6.
    if (palette->COLORS[i] < 0) continue;
    palette_.COLORS[i] = static_cast<std::int8_t>(palette->COLORS[i] & 63);
    bios_.adapter().set_palette_entry(i, static_cast<std::uint8_t>(palette_.COLORS[i]));
  }
  result_ = GRAPHICS_OK;
}

}  // namespace emulator
