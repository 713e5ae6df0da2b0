/*
 * Builds each shared device on the first call that asks for it, and through that call the devices
 * it depends on, so callers need no start-up order.
 */
#include "platform/video_machine.h"

#include "platform/display.h"

namespace platform {

VgaAdapter& machine_vga() {
  static VgaAdapter adapter;
  return adapter;
}

VideoBios& machine_bios() {
  static VideoBios* bios = [] {
    // The display comes up before the BIOS exists, so no mode change made through the BIOS can
    // precede it.
    machine_display();
    return new VideoBios(machine_vga());
  }();
  return *bios;
}

GraphicsLibrary& machine_graphics() {
  static GraphicsLibrary library(machine_bios());
  return library;
}

ConsoleServices& machine_console() {
  static StdinKeys keys;
  static LargeHeap heap(heap_capacity_from_environment());
  static ConsoleServices console(keys, heap, machine_clock(), &machine_display());
  return console;
}

}  // namespace platform
