// Captures through a host parallel port (TRISNAP_PORT), run after run: how
// often a picture comes out exact, what was taken again, how many camera
// fields the capture took against the fewest it can (one a column, two an
// interlaced column, and one to synchronise), and how long it took.
// Meant for the ppdev stand-in on the wall clock, whose camera must see the
// test card this program writes (TRISNAP_STANDIN_SCENE=FILE names where).
//
// Usage: port_capture_bench focus|low|mid|high RUNS
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "digitize.h"
#include "emulator/machine.h"
#include "emulator/still_scene.h"
#include "platform/machine_binding.h"
#include "realport/host_clock.h"
#include "realport/ppdev_backend.h"

namespace {

// The last line and pixel lie just past the area: focus is 210 - 110 = 100 pixels wide and 150 -
// 50 = 100 lines high.
struct Size {
  const char* name;
  HORIZMODE hmode;
  VERTMODE vmode;
  std::uint16_t first_line, first_pixel, last_line, last_pixel;
};

constexpr Size sizes[] = {
    {"focus", LORES, NONINTERLACED, 50, 110, 150, 210},
    {"low", LORES, NONINTERLACED, 0, 0, 200, 320},
    {"mid", HIRES, NONINTERLACED, 0, 0, 200, 640},
    {"high", HIRES, INTERLACED, 0, 0, 480, 640},
};

// The test card's gray at (x, y) and the sample the camera makes of it.
int card(int x, int y) { return (7 * x + 13 * y) & 0xFF; }
// The gray is cut from eight bits to six, and points off the card read as 0. At (100, 50) the gray
// is 1350 & 0xFF = 70 and the sample 17.
int sample(int x, int y) { return x < 0 || x >= 640 || y < 0 || y >= 480 ? 0 : card(x, y) >> 2; }

// Writes the card as a binary PGM picture, row by row. The result of fclose counts because
// buffered bytes may reach the file only then.
bool write_card(const char* path) {
  std::FILE* f = std::fopen(path, "wb");
  if (f == nullptr) return false;
  std::fputs("P5\n640 480\n255\n", f);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) std::fputc(card(x, y), f);
  return std::fclose(f) == 0;
}

// Samples that differ from a capture begun right after INITIALIZEDIGITIZER
// (non-interlaced column x from an even field when x is even).
long wrong_samples(const Size& s, const std::vector<std::uint8_t>& buffer) {
  const int width = s.last_pixel - s.first_pixel;
  const int height = s.vmode == INTERLACED ? 2 * (s.last_line / 2 - s.first_line) : s.last_line - s.first_line;
  long wrong = 0;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y) {
      // A LORES pixel spans two card columns and is compared with the left one: the first focus
      // pixel is column 2 * 110 = 220.
      const int column = s.hmode == LORES ? 2 * (s.first_pixel + x) : s.first_pixel + x;
      const int line = s.first_line + y;
      const int row = s.vmode == INTERLACED ? 2 * s.first_line + y : (x % 2 == 0 ? 2 * line : 2 * line - 1);
      // The buffer holds whole columns one after another: with a height of 100, x = 2 and y = 5 is
      // at 205.
      if (buffer[static_cast<std::size_t>(x * height + y)] != sample(column, row)) ++wrong;
    }
  return wrong;
}

}  // namespace

int main(int argc, char** argv) {
  const Size* size = nullptr;
  for (const Size& s : sizes)
    if (argc > 1 && std::strcmp(argv[1], s.name) == 0) size = &s;
  const int runs = argc > 2 ? std::atoi(argv[2]) : 0;
  const char* port_path = std::getenv("TRISNAP_PORT");
  const char* card_path = std::getenv("TRISNAP_STANDIN_SCENE");
  if (size == nullptr || runs <= 0 || port_path == nullptr || card_path == nullptr) {
    std::fprintf(stderr, "usage: TRISNAP_PORT=DEVICE TRISNAP_STANDIN_SCENE=FILE "
                         "port_capture_bench focus|low|mid|high RUNS\n");
    return 2;
  }
  if (!write_card(card_path)) {
    std::fprintf(stderr, "port_capture_bench: cannot write %s\n", card_path);
    return 2;
  }
  emulator::Machine machine(emulator::MachineConfig{},
                            std::make_unique<emulator::StillScene>(std::vector<std::uint8_t>{}));
  const int width = size->last_pixel - size->first_pixel;
  const int fewest = (size->vmode == INTERLACED ? 2 * width : width) + 1;
  constexpr double field_ns = 31'778.0 * 525;
  int exact = 0;
  double samples_again = 0, fields_again = 0, seconds = 0, fields_used = 0;
  for (int run = 1; run <= runs; ++run) {
    host::PpdevPort::Error error{};
    std::unique_ptr<host::PpdevBackend> port =
        host::PpdevBackend::open(port_path, emulator::Machine::printer_base, error);
    if (!port) {
      std::fprintf(stderr, "port_capture_bench: %s\n", host::describe(error, port_path).c_str());
      return 3;
    }
    platform::MachineBinding binding(machine, *port, *port);
    std::vector<std::uint8_t> buffer(640 * 480, 0xEE);
    IMAGEREQ req{};
    req.PRTBASE = emulator::Machine::printer_base;
    req.HMODE = size->hmode;
    req.VMODE = size->vmode;
    req.PICTBUF = buffer.data();
    req.FIRSTLINE = size->first_line;
    req.FIRSTPIXEL = size->first_pixel;
    req.LASTLINE = size->last_line;
    req.LASTPIXEL = size->last_pixel;
    const std::uint64_t start = host::monotonic_ns();
    INITIALIZEDIGITIZER(&req);
    const std::uint64_t capture_start = host::monotonic_ns();
    const std::uint16_t result = GETPICTURE();
    const std::uint64_t end = host::monotonic_ns();
    const double took = static_cast<double>(end - start) / 1e9;
    const double fields = static_cast<double>(end - capture_start) / field_ns;
    const long wrong = wrong_samples(*size, buffer);
    if (result == 255 && wrong == 0) ++exact;
    samples_again += RETAKENSAMPLES;
    fields_again += RETAKENFIELDS;
    seconds += took;
    fields_used += fields;
    std::printf("%s run %d: result %u, %ld wrong samples, %u samples again in %u fields, "
                "%.0f fields of %d, %.1f s\n",
                size->name, run, static_cast<unsigned>(result), wrong,
                static_cast<unsigned>(RETAKENSAMPLES), static_cast<unsigned>(RETAKENFIELDS), fields,
                fewest, took);
    std::fflush(stdout);
  }
  std::printf("%s: %d of %d exact; per run %.0f samples again in %.0f fields, %.0f fields of %d, "
              "%.1f s\n",
              size->name, exact, runs, samples_again / runs, fields_again / runs, fields_used / runs,
              fewest, seconds / runs);
  return 0;
}
