// Times the PCX reader's decoding: READPCXFILETOBUF of a 640 x 480 planar
// file and of a 320 x 200 file, both with busy pictures (few long runs), read
// again and again from the page cache. Counts heap allocations while
// decoding; the reader may allocate only the image buffer, from the memory
// for large blocks, so any other is a failure (exit 1).
//
//   pcx_read_bench [FILE ...]
//
// Each FILE given (a picture trisnap -o saved, say) is timed the same way
// after the two made-up ones.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "alloc_count.h"
#include "support/bound_machine.h"
#include "pcx/pcx.h"
#include "platform/console.h"

namespace {

using bench_clock = std::chrono::steady_clock;

void put16(std::vector<std::uint8_t>& file, std::size_t at, unsigned value) {
  file[at] = static_cast<std::uint8_t>(value & 0xFF);
  file[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void encode(std::vector<std::uint8_t>& out, const std::uint8_t* line, std::size_t length) {
  for (std::size_t i = 0; i < length;) {
    std::size_t run = 1;
    while (i + run < length && line[i + run] == line[i] && run < 63) ++run;
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + run));
    out.push_back(line[i]);
    i += run;
  }
}

// A file of `height` lines of 4 x 80 or 1 x 320 bytes of a busy pattern.
std::vector<std::uint8_t> make_file(bool planar, unsigned height) {
  std::vector<std::uint8_t> file(128, 0);
  file[0] = 10;
  file[1] = 5;
  file[2] = 1;
  file[3] = planar ? 1 : 8;
  put16(file, 8, planar ? 639 : 319);
  put16(file, 10, height - 1);
  file[65] = planar ? 4 : 1;
  put16(file, 66, planar ? 80 : 320);
  std::uint8_t line[320];
  for (unsigned y = 0; y < height; ++y) {
    for (unsigned i = 0; i < 320; ++i) line[i] = static_cast<std::uint8_t>(i * 37 + y * 11 + (i >> 3));
    encode(file, line, 320);
  }
  if (!planar) {
    file.push_back(12);
    file.insert(file.end(), 768, 0x40);
  }
  return file;
}

void time_reads(const char* what, const std::vector<std::uint8_t>& bytes, int rounds) {
  const std::string path = "/tmp/pcx_read_bench-" + std::to_string(getpid()) + ".pcx";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::exit(2);
  std::fclose(f);

  // The first read warms the file cache.
  std::uint8_t* warm = nullptr;
  if (READPCXFILETOBUF(path.c_str(), &warm) != 0) std::exit(2);
  console::release(warm);

  const std::uint64_t before = bench::allocations;
  const auto start = bench_clock::now();
  for (int i = 0; i < rounds; ++i) {
    std::uint8_t* image = nullptr;
    if (READPCXFILETOBUF(path.c_str(), &image) != 0) std::exit(2);
    console::release(image);
  }
  const double ms = std::chrono::duration<double, std::milli>(bench_clock::now() - start).count();
  std::remove(path.c_str());
  std::printf("%-28s %8zu bytes  %7.3f ms per file  %7.1f MB/s of code  %llu allocations\n", what,
              bytes.size(), ms / rounds, static_cast<double>(bytes.size() * rounds) / (ms * 1000.0),
              static_cast<unsigned long long>(bench::allocations - before));
  if (bench::allocations != before) std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  testing_support::BoundMachine machine;
  time_reads("READPCXFILETOBUF 640 x 480", make_file(true, 480), 400);
  time_reads("READPCXFILETOBUF 320 x 200", make_file(false, 200), 1000);
  for (int i = 1; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::vector<std::uint8_t> bytes;
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (bytes.empty()) {
      std::fprintf(stderr, "cannot read %s\n", argv[i]);
      return 2;
    }
    time_reads(argv[i], bytes, 400);
  }
  return 0;
}
