/*
 * Builds PCX files for tests from pictures computed by formula, so each run gets the same bytes.
 * planar_picture and chunky_picture fill a Picture; pcx_file then packs each row with raw_line,
 * codes it with encode_line and puts the result between the header and the optional palette.
 * raw_line takes its layout from the header bytes, so a plane count or line length changed there
 * changes the data written too.
 */
#include "support/pcx_picture_files.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace pcxtest {

namespace fs = std::filesystem;

namespace {

// A 640 x 200 file as the capture program writes it.
constexpr std::array<std::uint8_t, 128> planar_header = {
    0x0A,                    // HEADER: file marker 10
    0x05,                    // VERSION 5
    0x01,                    // ENCODE: run-length
    0x01,                    // BITPERPIX: 1 per plane
    0x00, 0x00,              // X1 0
    0x00, 0x00,              // Y1 0
    0x7F, 0x02,              // X2 639
    0xC7, 0x00,              // Y2 199
    0x80, 0x02,              // HRES 640
    0xC8, 0x00,              // VRES 200
    // PALETTE: 16 red, green, blue triples (file values)
    0x00, 0x00, 0x00,        // colour 0
    0x03, 0x07, 0x0B,        // colour 1
    0xA9, 0x00, 0x00,        // colour 2
    0x00, 0xAB, 0x00,        // colour 3
    0x00, 0x00, 0xAE,        // colour 4
    0xFF, 0xFE, 0xFD,        // colour 5
    0x10, 0x20, 0x30,        // colour 6
    0x41, 0x52, 0x63,        // colour 7
    0x74, 0x85, 0x96,        // colour 8
    0xA7, 0xB8, 0xC9,        // colour 9
    0xDA, 0xEB, 0xFC,        // colour 10
    0x0D, 0x1E, 0x2F,        // colour 11
    0x80, 0x80, 0x80,        // colour 12
    0xC0, 0xC1, 0xC2,        // colour 13
    0x3F, 0x7F, 0xBF,        // colour 14
    0xFC, 0xFC, 0xFC,        // colour 15
    0x00,                    // VMODE 0
    0x04,                    // NUMOFPLANES 4
    0x50, 0x00,              // BYTESPERLINE 80
    // UNUSED: 60 zero bytes
};

// A 320 x 200 file as the capture program writes it.
constexpr std::array<std::uint8_t, 16> chunky_start = {
    0x0A,                    // HEADER: file marker 10
    0x05,                    // VERSION 5
    0x01,                    // ENCODE: run-length
    0x08,                    // BITPERPIX 8
    0x00, 0x00,              // X1 0
    0x00, 0x00,              // Y1 0
    0x3F, 0x01,              // X2 319
    0xC7, 0x00,              // Y2 199
    0x40, 0x01,              // HRES 320
    0xC8, 0x00,              // VRES 200
};
// Goes in at offset 64, behind the 48 palette bytes that chunky_picture computes; that gap is why
// this header comes in two pieces.
constexpr std::array<std::uint8_t, 4> chunky_info = {
    0x00,                    // VMODE 0
    0x01,                    // NUMOFPLANES 1
    0x40, 0x01,              // BYTESPERLINE 320
};

// Words are stored low byte first: 0x7F, 0x02 reads as 639.
std::uint16_t get16(const std::array<std::uint8_t, 128>& header, std::size_t offset) {
  return static_cast<std::uint16_t>(header[offset] | (header[offset + 1] << 8));
}

}  // namespace

void put16(std::array<std::uint8_t, 128>& header, std::size_t offset, std::uint16_t value) {
  header[offset] = static_cast<std::uint8_t>(value & 0xFF);
  header[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

Picture planar_picture(int height) {
  Picture p;
  p.width = 640;
  p.height = height;
  p.header = planar_header;
  // The template describes 200 lines. Y2 is the last row, not the count, so a height of 480 stores
  // 479 here and 480 in VRES.
  put16(p.header, field::y2, static_cast<std::uint16_t>(height - 1));
  put16(p.header, field::vres, static_cast<std::uint16_t>(height));
  p.pixels.resize(static_cast<std::size_t>(p.width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      // Bands of one colour (runs) left, a busy mix right.
      const int c = x < 200 ? (y / 13 + x / 50) : (x * 7 + y * 3 + (x * y) % 5);
      // The mask keeps the number within four planes: at x 199, y 199 the left formula gives 15 +
      // 3 = 18, stored as 2.
      p.pixels[static_cast<std::size_t>(y) * p.width + x] = static_cast<std::uint8_t>(c & 15);
    }
  }
  return p;
}

Picture chunky_picture() {
  Picture p;
  p.width = 320;
  p.height = 200;
  std::copy(chunky_start.begin(), chunky_start.end(), p.header.begin());
  // Falls from 255 to 20 over the 48 bytes, so no value wraps or repeats.
  for (int i = 0; i < 48; ++i) p.header[field::palette + i] = static_cast<std::uint8_t>(255 - 5 * i);
  std::copy(chunky_info.begin(), chunky_info.end(), p.header.begin() + field::vmode);
  p.pixels.resize(320 * 200);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // The top 40 rows hold runs of 40 equal bytes, the rows below a changing mix. Sums can pass
      // 255, as 7 * 37 + 39 = 298 does, and the mask below wraps that to 42.
      const int v = y < 40 ? (x / 40) * 37 + y : (x ^ (y * 3)) + (x * y) % 7;
      p.pixels[static_cast<std::size_t>(y) * 320 + x] = static_cast<std::uint8_t>(v & 0xFF);
    }
  }
  p.palette256.resize(769);
  // The marker byte 12 announces a 256-colour palette; with 256 triples behind it the block is 1 +
  // 768 = 769 bytes.
  p.palette256[0] = 12;
  for (int i = 0; i < 256; ++i) {
    p.palette256[1 + 3 * i] = static_cast<std::uint8_t>(i);
    p.palette256[2 + 3 * i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
    p.palette256[3 + 3 * i] = static_cast<std::uint8_t>(255 - i);
  }
  return p;
}

Bytes encode_line(const std::uint8_t* line, std::size_t length) {
  Bytes out;
  std::size_t i = 0;
  while (i < length) {
    std::size_t run = 1;
    while (i + run < length && line[i + run] == line[i] && run < 63) ++run;
    // A byte with both top bits set is a count, so a lone value from 0xC0 up needs a count of 1
    // before it: 0xC5 becomes 0xC1 0xC5, while 0x05 stands alone. The limit of 63 keeps the count
    // in six bits; 70 equal bytes give 0xFF and the byte, then 0xC7 and the byte.
    if (run > 1 || line[i] >= 0xC0) out.push_back(static_cast<std::uint8_t>(0xC0 + run));
    out.push_back(line[i]);
    i += run;
  }
  return out;
}

Bytes raw_line(const Picture& picture, int y) {
  const std::size_t planes = picture.header[field::planes];
  const std::size_t bpl = get16(picture.header, field::bytes_per_line);
  const std::uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
  // Sized by the header, not the picture, and zeroed first: a longer line is padded with zeros, a
  // shorter one drops pixels.
  Bytes line(planes * bpl, 0);
  if (get16(picture.header, field::x2) == 319) {
    for (std::size_t x = 0; x < line.size() && x < static_cast<std::size_t>(picture.width); ++x) {
      line[x] = row[x];
    }
    return line;
  }
  for (int x = 0; x < picture.width; ++x) {
    // Colour numbers are bytes: planes from 8 on stay clear.
    for (std::size_t k = 0; k < planes && k < 8; ++k) {
      const std::size_t at = k * bpl + static_cast<std::size_t>(x) / 8;
      // The last test keeps a pixel beyond the plane's bytes out of the next plane: with 40 bytes
      // per line, pixel 320 would otherwise land in byte 0 of plane k + 1.
      if (((row[x] >> k) & 1) != 0 && at < line.size() && static_cast<std::size_t>(x) / 8 < bpl) {
        // The leftmost pixel takes the highest bit: x 10 sets 0x20 in byte 1 of its plane.
        line[at] = static_cast<std::uint8_t>(line[at] | (0x80 >> (x % 8)));
      }
    }
  }
  return line;
}

Bytes pcx_file(const Picture& picture) {
  Bytes out(picture.header.begin(), picture.header.end());
  for (int y = 0; y < picture.height; ++y) {
    const Bytes line = raw_line(picture, y);
    // Each row is coded by itself, so no run crosses from one row into the next.
    const Bytes code = encode_line(line.data(), line.size());
    out.insert(out.end(), code.begin(), code.end());
  }
  out.insert(out.end(), picture.palette256.begin(), picture.palette256.end());
  return out;
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "pcxread-XXXXXX").string();
  // mkdtemp creates the folder and replaces the six X characters in place, so it needs the
  // string's own writable buffer.
  path_ = mkdtemp(pattern.data());
}

ScratchDir::~ScratchDir() {
  // With an error_code, remove_all reports file system errors there instead of throwing them out
  // of the destructor.
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

// The count includes the descriptor the directory iterator itself holds while listing, so compare
// two results rather than reading one as an exact number.
int open_descriptors() {
  int count = 0;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
  return count;
}

}  // namespace pcxtest
