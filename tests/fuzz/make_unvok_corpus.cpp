// Writes the seed corpora of the extractor's fuzz targets, each a few small
// inputs made with the test-side archive builder and encoders:
//
//   make_unvok_corpus <corpus folder>
//
// into <corpus folder>/unvok_archive_fuzz, unvok_lzw_fuzz and
// unvok_method10_fuzz (the folders must exist). The input layouts are the
// ones described at the top of each target.
#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/lzw_encoder.h"
#include "support/m10_encoder.h"

namespace {

using vok_test::Bytes;

bool write(const std::string& path, const Bytes& bytes) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(path.c_str());
    return false;
  }
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && ok;
}

Bytes cat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

Bytes text() {
  std::string t;
  for (int line = 0; line < 6; ++line) {
    t += "line " + std::to_string(line) + ": the same words come back again and again\r\n";
  }
  t += std::string(40, '=') + std::string(3, '\x90') + "\r\n";
  return vok_test::to_bytes(t);
}

Bytes method8(const Bytes& original, unsigned width) {
  return vok_test::method8_payload(original, width);
}

Bytes method10(const Bytes& original) { return vok_test::method10_payload(original); }

// An archive of every method, a directory with a file-information entry
// before the file in it, an archive-information entry and a passed-over one.
Bytes every_method(const std::string& password) {
  const Bytes t = text();
  const std::uint16_t crc = vok_test::crc16(t);
  vok_test::ArchiveBuilder b;
  b.info(20, "seed archive").garble(password);
  b.stored("A.TXT", t).packed("B.BIN", t);
  b.file("C.LZW", 8, method8(t, 12), crc);
  b.file("D.LZW", 9, vok_test::lzw_encode(t), crc);
  b.file("E.M10", 10, method10(t), crc);
  b.skip(25, vok_test::to_bytes("passed over"));
  b.directory("SUB").info(21, "inside").stored("F.TXT", "in the folder").end_directory();
  return b.end().bytes();
}

bool archive_seeds(const std::string& folder) {
  const Bytes plain = every_method("");
  // flags, answers, archive
  return write(folder + "/every-method", cat({0x00, 0x00}, plain)) &&
         write(folder + "/every-method-quiet-short-memory-odd-loads", cat({0x1A, 0x05}, plain)) &&
         write(folder + "/garbled-with-key", cat({0x04, 0x00}, every_method("Key"))) &&
         write(folder + "/existing-files-answered-maybe-then-no", cat({0x20, 0x06}, plain)) &&
         write(folder + "/existing-files-overwritten", cat({0x21, 0x00}, plain)) &&
         write(folder + "/existing-files-answer-unreadable", cat({0x60, 0x00}, plain)) &&
         write(folder + "/read-only-target", cat({0x80, 0x00}, plain));
}

bool lzw_seeds(const std::string& folder) {
  const Bytes t = text();
  vok_test::LzwEncodeOptions often_cleared;
  often_cleared.clear_every = 20;
  often_cleared.max_width = 9;
  // choice (bit 0 method 9, bit 1 short memory, bit 2 no end marker, lead
  // bytes above), four read sizes less one, stream
  const Bytes loads{0, 6, 2, 40};
  return write(folder + "/method-8-width-12", cat(cat({0x00}, loads), method8(t, 12))) &&
         write(folder + "/method-9", cat(cat({0x01}, loads), vok_test::lzw_encode(t))) &&
         write(folder + "/method-9-archive-ends-with-the-data",
               cat(cat({0x05}, loads), vok_test::lzw_encode(t))) &&
         write(folder + "/method-9-cleared-often-short-memory",
               cat(cat({0x0B}, loads), vok_test::lzw_encode(t, often_cleared))) &&
         write(folder + "/method-8-width-9-full-table",
               cat(cat({0x10}, loads), method8(Bytes(t.rbegin(), t.rend()), 9))) &&
         write(folder + "/method-8-width-byte-14", cat(cat({0x00}, loads), {14, 1, 2, 3}));
}

bool method10_seeds(const std::string& folder) {
  // choice (load sizes, mid_buf size, lead), stream
  return write(folder + "/text-with-copies", cat({0x2B}, method10(text()))) &&
         write(folder + "/text-with-copies-small-mid-buf", cat({0x91}, method10(text())));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_unvok_corpus <corpus folder>\n");
    return 2;
  }
  const std::string root = argv[1];
  return archive_seeds(root + "/unvok_archive_fuzz") && lzw_seeds(root + "/unvok_lzw_fuzz") &&
                 method10_seeds(root + "/unvok_method10_fuzz")
             ? 0
             : 1;
}
