// Times the screen's hot paths: drawing and reading every pixel of each
// picture the capture sequence shows (one graphics-library or video-memory
// call per pixel), rendering a 640x480 frame for the presenters, and the
// terminal presenter's drawing of a changing and an unchanged frame. Counts
// heap allocations in the pixel loops; any is a failure (exit 1).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

#include "alloc_count.h"
#include "host/frame.h"
#include "platform/graphics.h"
#include "host/presenter_term.h"
#include "support/bound_machine.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

using bench_clock = std::chrono::steady_clock;

double ms_since(bench_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
}

// Runs `body` `repeats` times; prints the mean time and the allocations.
template <typename Body>
bool measure(const char* name, int repeats, long pixels, Body body) {
  const std::uint64_t before = bench::allocations;
  const auto start = bench_clock::now();
  for (int i = 0; i < repeats; ++i) body(i);
  const double ms = ms_since(start) / repeats;
  const std::uint64_t allocs = bench::allocations - before;
  std::printf("%-34s %10.3f %12.1f %8llu\n", name, ms, pixels > 0 ? static_cast<double>(pixels) / ms / 1000.0 : 0.0,
              static_cast<unsigned long long>(allocs));
  return allocs == 0;
}

}  // namespace

int main() {
  testing_support::BoundMachine bench_machine;
  const emulator::VgaAdapter& vga = bench_machine.machine().vga();
  INITGRAPHICS();
  std::printf("%-34s %10s %12s %8s\n", "operation", "ms", "Mpixel/s", "allocs");
  bool clean = true;
  unsigned sink = 0;

  SET256COLORMODE();
  LOADGRAY64PALETTE();
  clean &= measure("PUTPIXEL256 320x200", 50, 64000, [](int i) {
    for (std::uint16_t x = 0; x < 320; ++x)
      for (std::uint16_t y = 0; y < 200; ++y) PUTPIXEL256(x, y, static_cast<std::uint16_t>((x + y + i) & 63));
  });
  clean &= measure("GETPIXEL256 320x200", 50, 64000, [&sink](int) {
    for (std::uint16_t y = 0; y < 200; ++y)
      for (std::uint16_t x = 0; x < 320; ++x) sink += GETPIXEL256(x, y);
  });

  setgraphmode(2);
  LOADGRAY16PALETTE();
  clean &= measure("putpixel 640x480", 20, 307200, [](int i) {
    for (int x = 0; x < 640; ++x)
      for (int y = 0; y < 480; ++y) putpixel(x, y, (x + y + i) & 15);
  });
  clean &= measure("getpixel 640x480", 20, 307200, [&sink](int) {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) sink += getpixel(x, y);
  });

  host::Frame frame;
  host::render(vga, frame);   // sizes the frame once
  clean &= measure("render 640x480 frame", 50, 307200,
                   [&frame, &vga](int) { host::render(vga, frame); });

  const int null_fd = open("/dev/null", O_WRONLY);
  host::TermPresenter term(null_fd, host::CellGrid{160, 50});
  measure("term frame, every pixel changed", 30, 307200, [&frame, &vga](int i) {
    for (int x = 0; x < 640; ++x)
      for (int y = 0; y < 480; ++y) putpixel(x, y, (x + y + i) & 15);
    host::render(vga, frame);
  });
  // The drawing above is timed alone so that it can be taken off the next.
  measure("term frame draw+render+present", 30, 307200, [&frame, &term, &vga](int i) {
    for (int x = 0; x < 640; ++x)
      for (int y = 0; y < 480; ++y) putpixel(x, y, (x + y + i) & 15);
    host::render(vga, frame);
    term.show(frame);
  });
  measure("term frame unchanged", 30, 307200, [&frame, &term](int) { term.show(frame); });
  term.show_text();
  close(null_fd);

  std::printf("(checksum %u)\n", sink);
  if (!clean) {
    std::fprintf(stderr, "a pixel loop allocated memory\n");
    return 1;
  }
  return 0;
}
