// Times the PCX writer: WRITEPCXFILE of the 640 x 480 and 320 x 200 screens
// (every pixel read back through the graphics library or video memory) and
// WRITEPCXFILEFROMBUF of a 640 x 480 buffer, all with busy pictures (few long
// runs), written again and again to one file. Counts heap allocations while
// writing; the writer builds each line in its static line buffer, so any
// allocation is a failure (exit 1).
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "alloc_count.h"
#include "support/bound_machine.h"
#include "pcx/pcx.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "vga.h"
#include "vgagraph.h"

namespace {

using bench_clock = std::chrono::steady_clock;

unsigned busy(unsigned x, unsigned y) { return x * 37 + y * 11 + (x >> 3); }

long file_size(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

template <typename Write>
void time_writes(const char* what, const std::string& path, int rounds, Write write) {
  write();   // warm up: the file exists and is cached
  const std::uint64_t before = bench::allocations;
  const auto start = bench_clock::now();
  for (int i = 0; i < rounds; ++i) write();
  const double ms = std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
  const long bytes = file_size(path);
  std::printf("%-34s %8ld bytes  %7.3f ms per file  %7.1f MB/s written  %llu allocations\n", what,
              bytes, ms / rounds, static_cast<double>(bytes) * rounds / (ms * 1000.0),
              static_cast<unsigned long long>(bench::allocations - before));
  if (bench::allocations != before) std::exit(1);
}

}  // namespace

int main() {
  const std::string path = "/tmp/pcx_write_bench-" + std::to_string(getpid()) + ".pcx";
  testing_support::BoundMachine machine;
  INITGRAPHICS();

  setgraphmode(2);
  LOADGRAY16PALETTE();
  for (unsigned y = 0; y < 480; ++y) {
    for (unsigned x = 0; x < 640; ++x) putpixel(x, y, static_cast<int>(busy(x, y) & 15));
  }
  time_writes("WRITEPCXFILE screen 640 x 480", path, 200,
              [&] { WRITEPCXFILE(path.c_str(), 1, 640, 480, 4, 80); });

  // PCXDATA now describes the 640 x 480 picture, as after reading one. The
  // writer releases the buffer it is given, so each round makes and fills a
  // new one; that is part of the time.
  time_writes("WRITEPCXFILEFROMBUF 640 x 480", path, 200, [&] {
    auto* image = static_cast<std::uint8_t*>(console::alloc_zeroed(640 * 480, 1));
    if (image == nullptr) std::exit(2);
    for (unsigned i = 0; i < 640 * 480; ++i) image[i] = static_cast<std::uint8_t>(busy(i % 640, i / 640) & 15);
    if (WRITEPCXFILEFROMBUF(path.c_str(), image) != 0) std::exit(2);
  });

  SET256COLORMODE();
  LOADGRAY64PALETTE();
  for (std::uint16_t y = 0; y < 200; ++y) {
    for (std::uint16_t x = 0; x < 320; ++x) {
      PUTPIXEL256(x, y, static_cast<std::uint16_t>(busy(x, y) & 255));
    }
  }
  time_writes("WRITEPCXFILE screen 320 x 200", path, 1000,
              [&] { WRITEPCXFILE(path.c_str(), 8, 320, 200, 1, 320); });

  std::remove(path.c_str());
  return 0;
}
