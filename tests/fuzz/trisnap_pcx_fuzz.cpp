// Fuzz target for the PCX module: each input is a PCX file, held on the
// memory file system (/dev/shm where there is one), read into an image
// buffer. The reader must never write past its line buffers, the image
// buffer or the screen, whatever the header and the coded lines hold. A file
// it accepts must also
// - come back from the writer as the same picture: written from the buffer
//   with its palette installed and read again, it gives the same size, the
//   same colour numbers (when its header's X2 is the picture's width) and,
//   installed, the same colour registers (a file of version 3 carries no
//   palette);
// - look on the screen, drawn straight from the file, as the buffer says:
//   checked on the inputs whose last byte is a multiple of 8, since drawing
//   every pixel through the emulated VGA costs twenty times the rest.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "pcx/pcx.h"
#include "platform/bios.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine_binding.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

std::string input_path;
std::string output_path;

// The machine every input is shown on, with no host attached; lives as long
// as the process.
emulator::Machine machine(emulator::MachineConfig{}, std::make_unique<emulator::TestScene>());
platform::MachineBinding binding(machine);

void remove_files() {
  std::remove(input_path.c_str());
  std::remove(output_path.c_str());
}

struct Picture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// Reads a file into a picture; false when the reader refuses it.
bool read_picture(const std::string& path, Picture& picture) {
  std::uint8_t* image = nullptr;
  if (READPCXFILETOBUF(path.c_str(), &image) != PCX_OK) return false;
  picture.width = IMAGEWIDTH;
  picture.height = IMAGEHEIGHT;
  picture.pixels.assign(image, image + std::size_t{IMAGEWIDTH} * IMAGEHEIGHT);
  console::release(image);
  return true;
}

using Registers = std::array<std::uint8_t, 3 * 256>;

// The palette of the file last read, installed, as the colour registers hold it.
Registers installed_palette() {
  INSTALLPCXFILEPALETTE();
  Registers registers{};
  bios::read_color_block(0, 256, registers.data());
  return registers;
}

// The picture on the screen is the buffer's: colour numbers of the 256-colour
// mode, or their low four bits in the 16-colour modes.
bool screen_shows(const Picture& picture) {
  for (std::uint16_t y = 0; y < picture.height; ++y) {
    const std::uint8_t* row = picture.pixels.data() + std::size_t{y} * picture.width;
    for (std::uint16_t x = 0; x < picture.width; ++x) {
      const unsigned shown = picture.width == 320 ? GETPIXEL256(x, y) : getpixel(x, y);
      const unsigned wanted = picture.width == 320 ? row[x] : row[x] & 15u;
      if (shown != wanted) return false;
    }
  }
  return true;
}

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "broken promise: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  std::string folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                       : tmp != nullptr && *tmp != '\0' ? tmp
                                                        : "/tmp";
  const std::string stem = folder + "/trisnap_pcx_fuzz-" + std::to_string(getpid());
  input_path = stem + "-in.pcx";
  output_path = stem + "-out.pcx";
  std::atexit(remove_files);
  // The reader reports every rejected file on standard output.
  if (std::freopen("/dev/null", "w", stdout) == nullptr) return 0;
  INITGRAPHICS();
  setgraphmode(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::FILE* file = std::fopen(input_path.c_str(), "wb");
  if (file == nullptr) return 0;
  const bool written = std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) return 0;

  Picture first;
  if (!read_picture(input_path, first)) return 0;
  // A version-3 file carries no palette; the written file carries the
  // display's.
  const bool carries_palette = PCXDATA.PCXHEADER.VERSION != PCXNOPALETTEVERSION;
  // The reader makes every planar picture 640 pixels wide, whatever X2 says;
  // the writer keeps the header's X2 and writes the pixels within it. Only a
  // header whose X2 is the picture's own width comes back whole.
  const bool own_width = PCXDATA.PCXHEADER.X2 == first.width - 1;
  const Registers palette = installed_palette();

  // The writer releases the buffer it is given.
  auto* copy = static_cast<std::uint8_t*>(console::alloc_zeroed(
      static_cast<std::uint32_t>(first.pixels.size()), 1));
  if (copy == nullptr) return 0;
  std::memcpy(copy, first.pixels.data(), first.pixels.size());
  const std::int16_t saved = WRITEPCXFILEFROMBUF(output_path.c_str(), copy);
  if (saved != 0) {
    if (saved != -12) console::release(copy);
    fail("a picture that was read could not be written");
  }
  Picture second;
  if (!read_picture(output_path, second)) fail("a written picture could not be read");
  if (own_width && (second.width != first.width || second.height != first.height ||
                    second.pixels != first.pixels)) {
    fail("a written picture came back with other pixels");
  }
  if (installed_palette() != palette && carries_palette) fail("a written picture came back with another palette");

  if (size > 0 && data[size - 1] % 8 == 0) {
    DISPLAYPCXFILE(input_path.c_str(), 0);
    if (!screen_shows(first)) fail("the file on the screen differs from its buffer");
  }
  return 0;
}
