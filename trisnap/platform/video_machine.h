// The emulated PC's video and console parts, one of each, as the program's
// graphics, video BIOS and console calls reach them. Tests that build a
// device alone construct their own instead.
#pragma once

#include "platform/console_services.h"
#include "platform/graphics_library.h"
#include "platform/vga_adapter.h"
#include "platform/video_bios.h"

namespace platform {

VgaAdapter& machine_vga();
// The BIOS and the graphics library also bring up the machine's display, so
// that every mode change is seen by it.
VideoBios& machine_bios();
GraphicsLibrary& machine_graphics();
ConsoleServices& machine_console();

}  // namespace platform
