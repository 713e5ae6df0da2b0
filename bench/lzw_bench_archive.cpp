// Inputs of the LZW benchmark (lzw_bench.sh):
//
//   lzw_bench_archive text MEGABYTES OUT    text-like data: lines of words drawn
//                                           from the prose sample
//   lzw_bench_archive wrap ORIGINAL Z OUT   a VOK archive of one method-9 entry
//                                           holding the .Z file's code stream
//                                           (the file without its three-byte
//                                           header) and the CRC of ORIGINAL
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace {

using vok_test::Bytes;

bool read_file(const char* path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool write_file(const char* path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

int make_text(std::size_t megabytes, const char* out) {
  Bytes prose;
  if (!read_file(PROSE_SAMPLE, prose)) {
    std::fprintf(stderr, "cannot read %s\n", PROSE_SAMPLE);
    return 1;
  }
  std::vector<std::string> words;
  std::istringstream in(std::string(prose.begin(), prose.end()));
  for (std::string word; in >> word;) words.push_back(word);
  const std::size_t size = megabytes * 1000 * 1000;
  // The fixed seed makes the data the same for the same sample and size. The remainders below,
  // used in place of a library distribution, keep it the same across standard libraries too.
  std::mt19937 random(9);
  std::string text;
  text.reserve(size + 256);
  while (text.size() < size) {
    const unsigned line = 1 + random() % 14;
    for (unsigned i = 0; i < line; ++i) {
      if (i > 0) text += ' ';
      // `words` keeps repeats, so a word that stands ten times in the sample is ten times as
      // likely to be drawn as one that stands once.
      text += words[random() % words.size()];
    }
    text += "\r\n";
  }
  // The loop ends after a whole line, at or past the size. Cutting here gives exactly `size`
  // bytes, so the last line may stop inside a word.
  text.resize(size);
  return write_file(out, Bytes(text.begin(), text.end())) ? 0 : 1;
}

int wrap(const char* original_path, const char* z_path, const char* out) {
  Bytes original;
  Bytes z;
  // The low five bits of the third byte hold the largest code width: 0x8D gives 13 and passes,
  // 0x90 gives 16 and is refused. The length is tested first, so a file under three bytes is never
  // indexed.
  if (!read_file(original_path, original) || !read_file(z_path, z) || z.size() < 3 ||
      z[0] != 0x1F || z[1] != 0x9D || (z[2] & 0x1F) != 13) {
    std::fprintf(stderr, "need the original and its compress -b 13 output\n");
    return 1;
  }
  vok_test::ArchiveBuilder archive;
  // CRC and size are taken from the original, because they describe the extracted data and not the
  // code stream stored in the entry.
  archive.file("BENCH.TXT", 9, Bytes(z.begin() + 3, z.end()), vok_test::crc16(original),
               vok_test::default_date, vok_test::default_time,
               static_cast<std::uint32_t>(original.size()));
  archive.end();
  return write_file(out, archive.bytes()) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "text" && argc == 4) return make_text(std::strtoul(argv[2], nullptr, 10), argv[3]);
  if (command == "wrap" && argc == 5) return wrap(argv[2], argv[3], argv[4]);
  std::fprintf(stderr,
               "usage: lzw_bench_archive text MEGABYTES OUT\n"
               "       lzw_bench_archive wrap ORIGINAL Z OUT\n");
  return 2;
}
