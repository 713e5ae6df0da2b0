// Times the four captures of the capture sequence through the simulated
// digitizer and compares each with the time the real hardware needs: the
// fields the capture spans, at 59.94 fields per second. Also counts heap
// allocations during each capture; any allocation is a failure (exit 1).
//
//   capture_bench          no presenter, as in scripts and tests
//   capture_bench term     the screen (a 320x200 picture) shown all the while
//                          by the terminal presenter, writing to /dev/null,
//                          as a person at a terminal sees a run

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "alloc_count.h"
#include "digitize.h"
#include "emulator/camera.h"
#include "support/bound_machine.h"
#include "emulator/machine.h"
#include "platform/ports.h"
#include "emulator/scene.h"
#include "host/display.h"
#include "host/presenter_term.h"

namespace {

struct Stage {
  const char* name;
  HORIZMODE hmode;
  VERTMODE vmode;
  std::uint16_t first_line, first_pixel, last_line, last_pixel;
  int repeats;
};

constexpr double fields_per_second = 59.94;

}  // namespace

int main(int argc, char** argv) {
  const Stage stages[] = {
      {"focus 100x100", LORES, NONINTERLACED, 50, 110, 150, 210, 10},
      {"320x200", LORES, NONINTERLACED, 0, 0, 200, 320, 3},
      {"640x200", HIRES, NONINTERLACED, 0, 0, 200, 640, 2},
      {"640x480 interlaced", HIRES, INTERLACED, 0, 0, 480, 640, 1},
  };
  testing_support::BoundMachine bench_machine;
  emulator::Clock& clock = bench_machine.machine().clock();
  std::vector<std::uint8_t> buffer(640 * 480);

  std::unique_ptr<host::Display> display;
  if (argc > 1 && std::strcmp(argv[1], "term") == 0) {
    emulator::VgaAdapter& vga = bench_machine.machine().vga();
    vga.set_mode(emulator::VideoMode::vga256);
    for (std::uint32_t i = 0; i < 320 * 200; ++i) vga.memory()[i] = static_cast<std::uint8_t>(i % 320 / 5);
    const int sink = open("/dev/null", O_WRONLY);
    display = std::make_unique<host::Display>(
        vga, std::make_unique<host::TermPresenter>(sink, host::CellGrid{100, 30}), std::nullopt);
    display->tick();   // the first frame sizes every buffer
    clock.set_watcher(display.get(), 1'000'000);
  }

  std::printf("%-20s %8s %12s %12s %10s %8s\n", "capture", "fields", "wall ms", "hardware ms",
              "speed-up", "allocs");
  bool allocated = false;
  double slowest_interlaced = 0;
  for (const Stage& s : stages) {
    IMAGEREQ req{};
    req.COMPUTERTYPE = COMPUTER(5);
    req.PRTBASE = emulator::Machine::printer_base;
    req.HMODE = s.hmode;
    req.VMODE = s.vmode;
    req.NUMBEROFPASSES = 1;
    req.PICTBUF = buffer.data();
    req.FIRSTLINE = s.first_line;
    req.FIRSTPIXEL = s.first_pixel;
    req.LASTLINE = s.last_line;
    req.LASTPIXEL = s.last_pixel;

    double wall_ms = 0;
    std::uint64_t fields = 0, allocs = 0;
    for (int i = 0; i < s.repeats; ++i) {
      INITIALIZEDIGITIZER(&req);
      const std::uint64_t virtual_start = clock.now_ns();
      const std::uint64_t allocs_before = bench::allocations;
      const auto start = std::chrono::steady_clock::now();
      const std::uint16_t result = GETPICTURE();
      const auto end = std::chrono::steady_clock::now();
      allocs += bench::allocations - allocs_before;
      if (result != 255) {
        std::fprintf(stderr, "%s: capture failed (%u)\n", s.name, result);
        return 1;
      }
      wall_ms += std::chrono::duration<double, std::milli>(end - start).count();
      const std::uint64_t field = emulator::CameraSignal::field_ns;
      fields = (clock.now_ns() - virtual_start + field - 1) / field;
    }
    wall_ms /= s.repeats;
    const double hardware_ms = 1000.0 * static_cast<double>(fields) / fields_per_second;
    std::printf("%-20s %8llu %12.1f %12.1f %9.1fx %8llu\n", s.name,
                static_cast<unsigned long long>(fields), wall_ms, hardware_ms,
                hardware_ms / wall_ms, static_cast<unsigned long long>(allocs));
    if (allocs != 0) allocated = true;
    if (s.vmode == INTERLACED) slowest_interlaced = hardware_ms / wall_ms;
  }
  if (allocated) {
    std::fprintf(stderr, "a capture allocated memory\n");
    return 1;
  }
  std::printf("640x480 target: at least 20x faster than the hardware: %s\n",
              slowest_interlaced >= 20 ? "met" : "NOT met");
  return 0;
}
