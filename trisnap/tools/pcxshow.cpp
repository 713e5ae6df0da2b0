// pcxshow: the PCX viewer, built from trisnap's own modules.
//
//   pcxshow [-v] FILE      shows FILE (its header listed first with -v),
//                          waits for a key, returns to text mode; status 0,
//                          or the status the display ends with on failure
//   pcxshow -c FILE OUT    loads FILE into an image buffer, shows it until
//                          a key is pressed, then saves the buffer as OUT;
//                          status 0, or the low byte of the first failure
//                          code
//
//   pcxshow --help         the usage text, status 0
//   pcxshow --version      the version, status 0
//
// Any other command line prints the usage text and ends with status 1.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/host_config.h"
#include "host/station.h"
#include "pcx/pcx.h"
#include "platform/console.h"
#include "platform/graphics.h"

namespace {

void PRINTUSAGE() {
  std::printf("Usage: pcxshow [-v] FILE      show a PCX file (-v lists its header first)\n");
  std::printf("       pcxshow -c FILE OUT    show a PCX file and save it again as OUT\n");
}

[[noreturn]] void SHOWUSAGE() {
  PRINTUSAGE();
  console::exit_program(1);
}

// --help or --version as the only word, answered before the emulated PC is
// made; status 1 only when standard output cannot take the text.
void ANSWERINFORMATIONREQUEST(int ARGC, char** ARGV) {
  if (ARGC != 2) return;
  if (std::strcmp(ARGV[1], "--version") == 0) {
    std::printf("pcxshow %s\n", TRISNAP_VERSION);
  } else if (std::strcmp(ARGV[1], "--help") == 0) {
    PRINTUSAGE();
    std::printf("       pcxshow --help         show this text\n");
    std::printf("       pcxshow --version      show the version\n");
  } else {
    return;
  }
  std::exit(std::fflush(stdout) == 0 ? 0 : 1);
}

[[noreturn]] void SHOWFILE(const char* FILENAME, std::int16_t VERBOSE) {
  DISPLAYPCXFILE(FILENAME, VERBOSE);
  std::fflush(stdout);
  console::read_key();
  restorecrtmode();
  closegraph();
  console::exit_program(0);
}

// The copy is written with the geometry of the buffer that was read, so a
// header whose edges disagree with that geometry (a 320-wide file with
// another Y2, a 640-wide one with another X2) cannot make the writer read
// past the buffer.
void DESCRIBEBUFFER() {
  PCXDATA.PCXHEADER.X2 = static_cast<std::uint16_t>(IMAGEWIDTH - 1);
  PCXDATA.PCXHEADER.Y2 = static_cast<std::uint16_t>(IMAGEHEIGHT - 1);
}

[[noreturn]] void COPYFILE(const char* FILENAME, const char* OUTNAME) {
  std::uint8_t* IMAGE = nullptr;
  std::int16_t RESULT = READPCXFILETOBUF(FILENAME, &IMAGE);
  if (RESULT == PCX_OK) {
    DISPLAYIMAGEINBUF(IMAGE, 1, 1);
    DESCRIBEBUFFER();
    RESULT = WRITEPCXFILEFROMBUF(OUTNAME, IMAGE);
    // Only a buffer the writer did not release is still ours.
    if (RESULT != PCX_OK && RESULT != PCX_PALETTEWRITE) console::release(IMAGE);
    restorecrtmode();
    closegraph();
  }
  console::exit_program(static_cast<std::uint8_t>(RESULT));
}

}  // namespace

int main(int argc, char** argv) {
  ANSWERINFORMATIONREQUEST(argc, argv);
  // The viewer captures nothing: its machine's camera sees the test scene,
  // whatever scene the environment names.
  host::HostConfig CONFIG = host::HostConfig::from_environment();
  CONFIG.machine.scene_file.clear();
  static host::Station STATION(CONFIG);
  if (argc == 2 && argv[1][0] != '-') SHOWFILE(argv[1], 0);
  if (argc == 3 && std::strcmp(argv[1], "-v") == 0) SHOWFILE(argv[2], 1);
  if (argc == 4 && std::strcmp(argv[1], "-c") == 0) COPYFILE(argv[2], argv[3]);
  SHOWUSAGE();
}
