// Writes the sample archive that the demo extracts (samples/sample.vok):
// an archive information entry, a stored and a packed file, a file in the
// sliding-window code, one in each LZW method, and a directory with a
// file-information entry before the file inside it.
//
//   make_sample <output file>
#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/lzw_encoder.h"
#include "support/m10_encoder.h"

namespace {

vok_test::Bytes picture() {
  // A small text picture with long runs, which the run-length coding packs well.
  std::string art;
  for (int row = 0; row < 24; ++row) {
    const int width = row < 12 ? row * 3 : (23 - row) * 3;
    art += std::string(static_cast<std::size_t>(40 - width), ' ');
    art += std::string(static_cast<std::size_t>(width * 2), '*');
    art += "\r\n";
  }
  return vok_test::to_bytes(art);
}

vok_test::Bytes verses() {
  // Repeated lines, which the sliding window codes as copies.
  std::string text;
  for (int verse = 1; verse <= 6; ++verse) {
    text += "Verse " + std::to_string(verse) + ":\r\n";
    text += "  The window slides along the text,\r\n";
    text += "  and every line it saw before\r\n";
    text += "  comes back as a copy, " + std::to_string(verse * 7) + " bytes long.\r\n\r\n";
  }
  return vok_test::to_bytes(text);
}

vok_test::Bytes chorus() {
  // A refrain, whose strings the LZW table learns and then reuses whole.
  std::string text;
  for (int round = 1; round <= 8; ++round) {
    text += "Round " + std::to_string(round) + ": every code stands for a string,\r\n";
    text += "  and every string the table holds grows by one byte.\r\n";
  }
  return vok_test::to_bytes(text);
}

vok_test::Bytes banner() {
  // A framed banner: runs for the run-length coding under the LZW codes.
  const std::string rule = "+" + std::string(60, '=') + "+\r\n";
  const std::string blank = "|" + std::string(60, ' ') + "|\r\n";
  std::string text = rule + blank;
  text += "|" + std::string(20, ' ') + "LZW with run-length" + std::string(21, ' ') + "|\r\n";
  text += blank + rule;
  return vok_test::to_bytes(text);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample <output file>\n");
    return 2;
  }
  using vok_test::dos_date;
  using vok_test::dos_time;
  vok_test::ArchiveBuilder b;
  b.info(20, "Sample archive for unvok");
  b.stored("README.TXT",
           vok_test::to_bytes("This file was stored without compression.\r\n"
                              "The archive also holds a packed picture and a folder.\r\n"),
           dos_date(2024, 5, 17), dos_time(9, 15, 30));
  b.packed("PICTURE.TXT", picture(), dos_date(2024, 5, 17), dos_time(9, 16, 0));
  const vok_test::Bytes poem = verses();
  b.file("VERSES.TXT", 10, m10test::encode_method10(vok_test::rle_encode(poem)),
         vok_test::crc16(poem), dos_date(2024, 5, 17), dos_time(9, 17, 0),
         static_cast<std::uint32_t>(poem.size()));
  const vok_test::Bytes refrain = chorus();
  b.file("CHORUS.TXT", 9, vok_test::lzw_encode(refrain), vok_test::crc16(refrain),
         dos_date(2024, 5, 17), dos_time(9, 18, 0), static_cast<std::uint32_t>(refrain.size()));
  const vok_test::Bytes frame = banner();
  vok_test::Bytes framed{12};  // the maximum code width of a method-8 entry
  const vok_test::Bytes codes = vok_test::lzw_encode(vok_test::rle_encode(frame), {12});
  framed.insert(framed.end(), codes.begin(), codes.end());
  b.file("BANNER.TXT", 8, framed, vok_test::crc16(frame), dos_date(2024, 5, 17), dos_time(9, 19, 0),
         static_cast<std::uint32_t>(frame.size()));
  b.directory("NOTES");
  b.info(21, "a note inside the folder");
  b.stored("NOTE.TXT", vok_test::to_bytes("A file inside the NOTES folder.\r\n"),
           dos_date(2024, 5, 18), dos_time(18, 0, 0));
  b.end_directory();
  b.end();

  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const auto& bytes = b.bytes();
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
