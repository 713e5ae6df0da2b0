// Test-side PCX files for the reader: an annotated header, the run-length
// code and the planar layout written out independently of the module, and a
// few deterministic pictures.
//
//   pcxtest::Picture p = pcxtest::planar_picture(480);     // 640 x 480, colours 0-15
//   pcxtest::Bytes file = pcxtest::pcx_file(p);            // header, coded lines
//   pcxtest::write_file(dir / "P.PCX", file);
//
// A Picture carries its header, so a test changes a field before writing:
// p.header[pcxtest::field::y2] = ... or pcxtest::put16(p.header, pcxtest::field::y2, 300).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace pcxtest {

using Bytes = std::vector<std::uint8_t>;

// Offsets of the header fields.
namespace field {
inline constexpr std::size_t header = 0, version = 1, encode = 2, bits_per_pixel = 3, x1 = 4,
                             y1 = 6, x2 = 8, y2 = 10, hres = 12, vres = 14, palette = 16,
                             vmode = 64, planes = 65, bytes_per_line = 66;
}  // namespace field

void put16(std::array<std::uint8_t, 128>& header, std::size_t offset, std::uint16_t value);

// One picture and the file parts that describe it.
struct Picture {
  int width = 0;                        // pixels per row of `pixels`
  int height = 0;                       // rows of `pixels`
  Bytes pixels;                         // colour numbers, row by row
  std::array<std::uint8_t, 128> header{};
  Bytes palette256;                     // 769 bytes after the image data, or empty
};

// 640 wide, `height` lines (200, 350 or 480), 4 planes of 80 bytes, colour
// numbers 0 to 15 in a pattern that mixes runs, single pixels and every
// colour; the header palette holds 16 distinct colours (components that are
// not all multiples of 4, so the 6-bit shift shows).
Picture planar_picture(int height);

// 320 x 200, one byte per pixel, values 0 to 255 (many of them 0xC0 and up),
// with a 256-colour palette of distinct entries and a header palette unlike it.
Picture chunky_picture();

// The run-length code of one line, runs of at most 63, never past the line.
Bytes encode_line(const std::uint8_t* line, std::size_t length);

// The raw scan line of row y of a picture, in the layout its header gives
// (one byte per pixel when X2 is 319, planar otherwise).
Bytes raw_line(const Picture& picture, int y);

// Header, every row coded by encode_line, then palette256.
Bytes pcx_file(const Picture& picture);

void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

// A fresh folder, removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Open file descriptors of this process, to show that nothing stays open.
int open_descriptors();

}  // namespace pcxtest
