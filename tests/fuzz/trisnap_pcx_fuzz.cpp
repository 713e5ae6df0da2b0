// Fuzz target for the PCX module: each input is a PCX file, held with the
// file the writer makes on a file system in memory bound to the machine, and
// read into an image buffer. The reader must never write past its line
// buffers, the image buffer or the screen, whatever the header and the coded
// lines hold. A file it accepts must also
// - come back from the writer as the same picture: written from the buffer
//   with its palette installed and read again, it gives the same size, the
//   same colour numbers (when its header's edges are the picture's own) and,
//   installed, the same colour registers (where the written file carries
//   them all);
// - look on the screen, drawn straight from the file, as the buffer says:
//   the video memory holds the buffer's colour numbers, or their low four
//   bits in the 16-colour modes. Checked on half of the inputs, since
//   drawing a picture a pixel at a time through the emulated VGA costs about
//   as much as all the rest of a run. Half of those have their header listed
//   first; a quarter are then saved from the screen, as the capture program
//   saves it, and must be read back as the buffer.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "pcx/pcx.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine_binding.h"
#include "support/memory_files.h"
#include "vga.h"

namespace {

constexpr const char* kInputName = "IN.PCX";
constexpr const char* kOutputName = "OUT.PCX";
constexpr const char* kScreenName = "SCREEN.PCX";

// The files and the machine every input is shown on, with no host
// attached; they live as long as the process.
testing_support::MemoryFileSystem memory_files;
emulator::Machine machine(emulator::MachineConfig{}, std::make_unique<emulator::TestScene>());
platform::MachineBinding binding(machine, memory_files);

struct Picture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a file into `picture` and hands back the reader's buffer, which the
// caller then owns; null when the reader refuses the file.
std::uint8_t* read_picture(const char* name, Picture& picture) {
  std::uint8_t* image = nullptr;
  if (READPCXFILETOBUF(name, &image) != PCX_OK) return nullptr;
  picture.width = IMAGEWIDTH;
  picture.height = IMAGEHEIGHT;
  picture.pixels.assign(image, image + std::size_t{IMAGEWIDTH} * IMAGEHEIGHT);
  return image;
}

using Registers = std::array<std::uint8_t, 3 * 256>;

// The palette of the file last read, installed, as the colour registers hold it.
Registers installed_palette() {
  INSTALLPCXFILEPALETTE();
  Registers registers{};
  bios::read_color_block(0, 256, registers.data());
  return registers;
}

// The video memory shows the buffer: pixel (x, y) is byte y x 320 + x in the
// 256-colour mode and byte y x 640 + x, the colour number's low four bits,
// in the 16-colour modes. Compared eight pixels at a time.
bool screen_shows(const Picture& picture) {
  const std::uint8_t* screen = machine.vga().memory();
  const std::size_t count = std::size_t{picture.width} * picture.height;
  if (picture.width == 320) return std::memcmp(screen, picture.pixels.data(), count) == 0;
  constexpr std::uint64_t low_bits = 0x0F0F0F0F0F0F0F0F;
  std::uint64_t differ = 0;
  for (std::size_t i = 0; i < count; i += 8) {
    std::uint64_t shown, wanted;
    std::memcpy(&shown, screen + i, 8);
    std::memcpy(&wanted, picture.pixels.data() + i, 8);
    differ |= shown ^ (wanted & low_bits);
  }
  return differ == 0;
}

// Which of the costly checks an input gets: bits of a hash of all its
// bytes, so that each share stays what it is meant to be whatever the
// corpus's files end with.
std::uint32_t share_of(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

// Saves the screen with the capture program's arguments for its mode and
// reads the file back: the buffer's colour numbers, or their low four bits
// in the 16-colour modes.
bool screen_saved_as_shown(const Picture& picture) {
  static Picture saved;
  if (picture.width == 320) {
    WRITEPCXFILE(kScreenName, 8, 320, 200, 1, 320);
  } else {
    WRITEPCXFILE(kScreenName, 1, 640, picture.height, 4, 80);
  }
  std::uint8_t* image = read_picture(kScreenName, saved);
  if (image == nullptr) return false;
  console::release(image);
  if (saved.width != picture.width || saved.height != picture.height) return false;
  for (std::size_t i = 0; i < saved.pixels.size(); ++i) {
    const unsigned shown = picture.width == 320 ? picture.pixels[i] : picture.pixels[i] & 15u;
    if (saved.pixels[i] != shown) return false;
  }
  return true;
}

// Whether each of the 16 colour numbers selects its own colour register.
bool own_registers() {
  PALETTETYPE selected{};
  getpalette(&selected);
  if (selected.SIZE != 16) return false;
  for (int i = 0; i < 16; ++i) {
    if (selected.COLORS[i] != i) return false;
  }
  return true;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader reports every rejected file on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  INITGRAPHICS();
  setgraphmode(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Picture first;
  static Picture second;
  memory_files.put(kInputName, std::span(data, size));

  std::uint8_t* image = read_picture(kInputName, first);
  if (image == nullptr) return 0;
  // The reader makes every planar picture 640 pixels wide, whatever X2 says,
  // and every 320-wide one 200 lines high, whatever Y2 says; the writer keeps
  // the header's edges and writes the pixels within them. So the written
  // file has the lines the reader looks for when the picture is planar (both
  // take the height from Y2) or its Y2 is 199, and only a header whose edges
  // are the picture's own gives the same pixels back.
  const bool planar = first.width == 640;
  const bool own_size = PCXDATA.PCXHEADER.X2 == first.width - 1 &&
                        PCXDATA.PCXHEADER.Y2 == first.height - 1;
  const bool same_lines = planar || own_size;
  const Registers palette = installed_palette();
  // The written file carries the display's colours: all 256 registers after
  // the lines of a 320-wide picture, and in the header of a planar one the
  // register each of the 16 colour numbers selects. Those come back as the
  // registers were when each colour number selects its own register, as
  // installing a 16-colour palette leaves it; not after the 256 registers a
  // planar file with a colour table installs (or none, from a version-3
  // file) over the graphics library's default palette.
  const bool palette_returns = !planar || own_registers();

  // The writer releases the buffer it is given, unless it fails before the
  // palette.
  const std::int16_t saved = WRITEPCXFILEFROMBUF(kOutputName, image);
  if (saved != 0) {
    if (saved != PCX_PALETTEWRITE) console::release(image);
    fail("a picture that was read could not be written");
  }
  std::uint8_t* again = read_picture(kOutputName, second);
  console::release(again);
  if (same_lines) {
    if (again == nullptr) fail("a written picture could not be read");
    if (own_size && (second.width != first.width || second.height != first.height ||
                     second.pixels != first.pixels)) {
      fail("a written picture came back with other pixels");
    }
    if (palette_returns && installed_palette() != palette) {
      fail("a written picture came back with another palette");
    }
  }

  const std::uint32_t draw = share_of(data, size);
  if ((draw & 1) == 0) {
    // Half of those drawn list their header first; the machine has no keys,
    // so the listing's waits end at once.
    DISPLAYPCXFILE(kInputName, static_cast<std::int16_t>((draw & 2) == 0));
    if (!screen_shows(first)) fail("the file on the screen differs from its buffer");
    // A quarter are then saved from the screen as the capture program saves
    // it, and read back.
    if ((draw & 12) == 0 && !screen_saved_as_shown(first)) {
      fail("the saved screen differs from its buffer");
    }
  }
  return 0;
}
