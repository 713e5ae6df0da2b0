// Fuzz target for the PCX reader: each input becomes a PCX file that is read
// into an image buffer; a buffer that comes back is drawn onto the 640 x 480
// screen (and into the 256-colour video memory), its palette is installed,
// and it is released. The reader must never write past its line buffers, the
// image buffer or the screen, whatever the header and the coded lines hold.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "emulator/machine.h"
#include "emulator/test_scene.h"
#include "pcx/pcx.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/machine_binding.h"
#include "vga.h"

namespace {

std::string input_path;

// The machine every input is shown on, with no host attached; lives as long
// as the process.
emulator::Machine machine(emulator::MachineConfig{}, std::make_unique<emulator::TestScene>());
platform::MachineBinding binding(machine);

void remove_input() { std::remove(input_path.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* tmp = std::getenv("TMPDIR");
  input_path = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/trisnap_pcx_fuzz-" +
               std::to_string(getpid()) + ".pcx";
  std::atexit(remove_input);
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

  std::uint8_t* image = nullptr;
  if (READPCXFILETOBUF(input_path.c_str(), &image) == PCX_OK) {
    DISPLAYIMAGEINBUF(image, 0, 0);
    INSTALLPCXFILEPALETTE();
    console::release(image);
  }
  return 0;
}
