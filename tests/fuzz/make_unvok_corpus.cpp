// Writes the seed corpora of the extractor's fuzz targets, made with the
// test-side archive builder and encoders: a few small inputs each, and long
// ones for the decoders' deepest states, which no mutation of a short input
// reaches in a fuzzing run (the LZW table full at width 13 and the hand-over
// of a full intermediate buffer; the method-10 tree halved and rebuilt; a
// full output buffer behind the run-length expander):
//
//   make_unvok_corpus <corpus folder>
//
// into <corpus folder>/unvok_archive_fuzz, unvok_lzw_fuzz, unvok_method10_fuzz
// and unvok_roundtrip_fuzz (the folders must exist). The input layouts are the
// ones described at the top of each target.
#include <cstdio>
#include <string>

#include "support/archive_builder.h"
#include "support/lzw_encoder.h"
#include "support/m10_encoder.h"
#include "support/test_data.h"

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

// Noise takes one code (or symbol) per byte or so: 24 KB of it fill the LZW
// table (7935 entries) twice over and give more than one input buffer of
// code stream; 42 KB are more method-10 symbols than the tree counts before
// its root weight reaches 0x8000 (32,455 after the 313 of the starting tree)
// and more output than one output buffer holds.
const Bytes lzw_noise = vok_test::random_bytes(24000, 18);
const Bytes m10_noise = vok_test::random_bytes(42000, 19);

// A run of zeros makes every LZW string one byte longer than the last: 7.4
// million of them take the table past 4096 entries (width 13) with strings
// of up to 3840 bytes in only about 3840 codes; noise behind them fills the
// rest of the table.
Bytes zero_run() {
  Bytes b(3840u * 3841u / 2, 0);
  const Bytes tail = vok_test::random_bytes(8000, 21);
  b.insert(b.end(), tail.begin(), tail.end());
  return b;
}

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
  // Enough to fill the LZW table, so that the archive stays within the
  // fuzzing runs' 64 KB inputs.
  const Bytes lzw_half(lzw_noise.begin(), lzw_noise.begin() + 12000);
  vok_test::ArchiveBuilder long_entries;
  long_entries.method9("N.LZW", lzw_half).method10("N.M10", m10_noise).end();
  // flags, answers, archive
  return write(folder + "/every-method", cat({0x00, 0x00}, plain)) &&
         write(folder + "/every-method-quiet-short-memory-odd-loads", cat({0x1A, 0x05}, plain)) &&
         write(folder + "/garbled-with-key", cat({0x04, 0x00}, every_method("Key"))) &&
         write(folder + "/existing-files-answered-maybe-then-no", cat({0x20, 0x06}, plain)) &&
         write(folder + "/existing-files-overwritten", cat({0x21, 0x00}, plain)) &&
         write(folder + "/existing-files-answer-unreadable", cat({0x60, 0x00}, plain)) &&
         write(folder + "/read-only-target", cat({0x80, 0x00}, plain)) &&
         write(folder + "/long-noise-every-decoder", cat({0x00, 0x00}, long_entries.bytes()));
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
         write(folder + "/method-8-width-byte-14", cat(cat({0x00}, loads), {14, 1, 2, 3})) &&
         write(folder + "/method-9-noise-24k",
               cat(cat({0x01}, loads), vok_test::lzw_encode(lzw_noise))) &&
         write(folder + "/method-9-zero-run-full-table",
               cat(cat({0x01}, loads), vok_test::lzw_encode(zero_run()))) &&
         // 48 KB of 16 letters: half the space as codes, a full table and,
         // expanded, more than one output buffer.
         write(folder + "/method-8-sixteen-letters-48k",
               cat(cat({0x00}, loads), method8(vok_test::random_bytes(48000, 16, 20), 13)));
}

bool method10_seeds(const std::string& folder) {
  // A stream that goes on after its end symbol for more than one input
  // buffer of data: decoded in loads, what follows the end symbol depends on
  // where the load that holds it ends.
  const Bytes first(m10_noise.begin(), m10_noise.begin() + 5000);
  const Bytes second(m10_noise.begin() + 5000, m10_noise.begin() + 26000);
  const Bytes two_streams = cat(method10(first), method10(second));
  // choice (load sizes, mid_buf size, lead), stream
  return write(folder + "/text-with-copies", cat({0x2B}, method10(text()))) &&
         write(folder + "/text-with-copies-small-mid-buf", cat({0x91}, method10(text()))) &&
         write(folder + "/noise-42k-rebuilds-the-tree", cat({0x2B}, method10(m10_noise))) &&
         write(folder + "/more-than-a-load-after-the-end-symbol", cat({0x2B}, two_streams));
}

// One file entry of the round-trip target's input: control byte, name byte,
// the repeat count when bit 6 asks for one, 16-bit length, contents.
Bytes entry(std::uint8_t control, std::uint8_t name, const Bytes& contents, std::uint8_t repeat = 0) {
  Bytes e{control, name};
  if (control & 0x40) e.push_back(repeat);
  e.push_back(static_cast<std::uint8_t>(contents.size() & 0xFF));
  e.push_back(static_cast<std::uint8_t>(contents.size() >> 8));
  return cat(e, contents);
}

bool roundtrip_seeds(const std::string& folder) {
  const Bytes t = text();
  // Every method once, two of them in a folder within a folder.
  Bytes every = cat(entry(0x80, 0, t), entry(0x81, 1, t));
  every = cat(every, entry(0x02 | (3 << 3), 2, t));  // method 8, width 12
  every = cat(every, entry(0x83, 3, t));
  every = cat(every, {0x05, 4, 0x05, 5});  // two folders
  every = cat(every, entry(0x84, 6, t));
  every = cat(every, entry(0x00, 7, vok_test::to_bytes("in the folder")));
  every = cat(every, {0x06, 0x06});
  every = cat(every, entry(0x00, 8, {}));
  // flags, read size, (password), entries
  const Bytes zeros(255, 0);
  return write(folder + "/every-method-in-folders", cat({0x00, 0x00}, every)) &&
         write(folder + "/every-method-password-short-memory-odd-loads",
               cat({0x0D, 0x05, 0x02, 'k', 'e', 'y'}, every)) &&
         // 255 zeros 257 times: method 9 and method 8 at width 13 reach the
         // longest strings and width 13.
         write(folder + "/zero-runs-method-9-and-8",
               cat(cat({0x00, 0x00}, entry(0x43, 0, zeros, 255)),
                   entry(0x42 | (4 << 3), 1, zeros, 255))) &&
         // Noise fills the LZW table; 34,000 method-10 literals rebuild the tree.
         write(folder + "/noise-full-table-and-rebuild",
               cat(cat({0x08, 0xC0}, entry(0x03, 0, Bytes(lzw_noise.begin(), lzw_noise.begin() + 12000))),
                   entry(0x04, 1, Bytes(m10_noise.begin(), m10_noise.begin() + 34000))));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_unvok_corpus <corpus folder>\n");
    return 2;
  }
  const std::string root = argv[1];
  return archive_seeds(root + "/unvok_archive_fuzz") && lzw_seeds(root + "/unvok_lzw_fuzz") &&
                 method10_seeds(root + "/unvok_method10_fuzz") &&
                 roundtrip_seeds(root + "/unvok_roundtrip_fuzz")
             ? 0
             : 1;
}
