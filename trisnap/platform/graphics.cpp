/*
 * Gives the capture program free functions for the graphics library and passes them to the library
 * object of the bound machine. Library state such as the open mode and the last result code
 * therefore belongs to that machine, and changing the binding changes which state these calls see.
 */
#include "platform/graphics.h"

#include "platform/machine_binding.h"

int registerbgidriver(const graphics_driver& driver) {
  return platform::bound().machine().graphics().register_driver(driver);
}

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver) {
  platform::bound().machine().graphics().init(graphdriver, graphmode, pathtodriver);
}

int graphresult() { return platform::bound().machine().graphics().result(); }

// The text lookup is static, so unlike the other calls it works with no machine bound.
const char* grapherrormsg(int errorcode) {
  return emulator::GraphicsLibrary::error_text(errorcode);
}

void closegraph() { platform::bound().machine().graphics().close(); }

void restorecrtmode() { platform::bound().machine().graphics().restore_text_mode(); }

void setgraphmode(int mode) { platform::bound().machine().graphics().set_mode(mode); }

void getpalette(PALETTETYPE* palette) {
  platform::bound().machine().graphics().get_palette(palette);
}

void setallpalette(const PALETTETYPE* palette) {
  platform::bound().machine().graphics().set_all_palette(palette);
}

unsigned getpixel(int x, int y) { return platform::bound().machine().graphics().get_pixel(x, y); }

void putpixel(int x, int y, int color) {
  platform::bound().machine().graphics().put_pixel(x, y, color);
}
