#include "platform/graphics.h"

#include <cstdlib>
#include <cstring>

#include "platform/video_machine.h"

using platform::machine_graphics;

int registerbgidriver(const graphics_driver& driver) {
  return machine_graphics().register_driver(driver);
}

void initgraph(std::int16_t* graphdriver, std::int16_t* graphmode, const char* pathtodriver) {
  const char* vga = std::getenv("TRISNAP_VGA");
  machine_graphics().set_adapter_present(vga == nullptr || std::strcmp(vga, "absent") != 0);
  machine_graphics().init(graphdriver, graphmode, pathtodriver);
}

int graphresult() { return machine_graphics().result(); }

const char* grapherrormsg(int errorcode) {
  return platform::GraphicsLibrary::error_text(errorcode);
}

void closegraph() { machine_graphics().close(); }

void restorecrtmode() { machine_graphics().restore_text_mode(); }

void setgraphmode(int mode) { machine_graphics().set_mode(mode); }

void getpalette(PALETTETYPE* palette) { machine_graphics().get_palette(palette); }

void setallpalette(const PALETTETYPE* palette) { machine_graphics().set_all_palette(palette); }

unsigned getpixel(int x, int y) { return machine_graphics().get_pixel(x, y); }

void putpixel(int x, int y, int color) { machine_graphics().put_pixel(x, y, color); }
