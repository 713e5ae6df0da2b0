// Methods 8 and 9 checked against the compress utility: its code streams (the
// .Z file without its three header bytes) become archive entries, and the
// extractor must restore the original bytes with a passing CRC. Method 9 is
// compress -b 13 of the bytes; method 8 is the width byte N and compress -b N
// of the run-length coded bytes. The 9-bit width comes from the test-side
// encoder, since this compress writes broken streams at 9 bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"
#include "support/lzw_encoder.h"
#include "support/test_data.h"

namespace vok_test {
namespace {

// compress -b bits over data, without the header 1F 9D and its flags byte.
Bytes compress_stream(const Bytes& data, unsigned bits) {
  TempFolder folder;
  write_file(folder / "in", data);
  const std::string command = "compress -f -b " + std::to_string(bits) + " -c < '" +
                              (folder / "in") + "' > '" + (folder / "in.Z") + "'";
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "compress failed (Debian package ncompress): " << command;
    return {};
  }
  const Bytes file = read_file(folder / "in.Z");
  const bool header_ok =
      file.size() >= 3 && file[0] == 0x1F && file[1] == 0x9D && file[2] == (0x80 | bits);
  if (!header_ok) {
    ADD_FAILURE() << "unexpected .Z header from " << command;
    return {};
  }
  return Bytes(file.begin() + 3, file.end());
}

// Lines of words, as in ordinary text files.
Bytes text(std::size_t size, unsigned seed) {
  static const char* const words[] = {
      "archive", "entry", "the",    "compressed", "file",  "of",    "and",  "directory",
      "a",       "CRC",   "header", "password",   "to",    "table", "code", "width",
      "group",   "clear", "string", "is",         "bytes", "in",    "for",  "output"};
  return word_lines(size, seed, words, 9, ".\r\n");
}

// Long runs of a few bytes between short phrases.
Bytes repetitive(std::size_t size) {
  Bytes bytes;
  const std::string phrase = "field sync ";
  for (unsigned i = 0; bytes.size() < size; ++i) {
    bytes.insert(bytes.end(), 200 + i % 300, static_cast<std::uint8_t>("\x00 \x90\xFF"[i % 4]));
    bytes.insert(bytes.end(), phrase.begin(), phrase.end());
  }
  bytes.resize(size);
  return bytes;
}

struct Input {
  std::string label;  // at most five characters: the stored names add four
  Bytes bytes;
};

struct Entry {
  std::string name;
  const Bytes* original;
};

// One archive with every input as a method-9 entry and as method-8 entries of
// widths 9 to 13.
struct OracleArchive {
  Bytes bytes;
  std::vector<Entry> entries;

  explicit OracleArchive(const std::vector<Input>& inputs) {
    ArchiveBuilder b;
    for (const Input& input : inputs) {
      const std::uint16_t crc = crc16(input.bytes);
      const std::string nine = input.label + "9";
      b.file(nine, 9, compress_stream(input.bytes, 13), crc);
      entries.push_back({nine, &input.bytes});
      const Bytes packed = rle_encode(input.bytes);
      for (unsigned width = 9; width <= 13; ++width) {
        Bytes payload{static_cast<std::uint8_t>(width)};
        const Bytes stream =
            width == 9 ? lzw_encode(packed, {9, 0, 1000, 0}) : compress_stream(packed, width);
        payload.insert(payload.end(), stream.begin(), stream.end());
        const std::string name = input.label + "8W" + std::to_string(width);
        b.file(name, 8, payload, crc);
        entries.push_back({name, &input.bytes});
      }
    }
    b.end();
    bytes = b.bytes();
  }
};

const std::vector<Input>& small_inputs() {
  static const std::vector<Input> inputs = {
      {"EMPTY", {}},
      {"ONE", to_bytes("Z")},
      {"FEW", to_bytes("ABCABCABD")},
      {"RUNS", repetitive(60000)},
  };
  return inputs;
}

const std::vector<Input>& large_inputs() {
  static const std::vector<Input> inputs = {
      {"REPT", repetitive(400000)},
      {"NOISE", random_bytes(1 << 20, 11)},  // clear codes at 12 and 13 bits
      {"TEXT", text(2 << 20, 12)},
  };
  return inputs;
}

// Each archive is built once for all tests.
const OracleArchive& small_archive() {
  static const OracleArchive archive(small_inputs());
  return archive;
}

const OracleArchive& large_archive() {
  static const OracleArchive archive(large_inputs());
  return archive;
}

void expect_extracted(const InProcessRun& r, const OracleArchive& archive) {
  EXPECT_EQ(r.code, 0) << r.sys.console();
  for (const Entry& e : archive.entries) EXPECT_TRUE(r.out(e.name) == *e.original) << e.name;
}

TEST(LzwOracle, ProgramRestoresCompressStreams) {
  for (const OracleArchive* archive_of : {&small_archive(), &large_archive()}) {
    const OracleArchive& archive = *archive_of;
    BinaryRun t;
    t.write("LZW.VOK", archive.bytes);
    t.make_folder("OUT");
    const ProcessResult result = t.run({"LZW.VOK", "OUT"});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output.find("Decompression errors"), std::string::npos) << result.output;
    for (const Entry& e : archive.entries) {
      EXPECT_TRUE(t.read("OUT/" + e.name) == *e.original) << e.name;
    }
  }
}

TEST(LzwOracle, ShortMemoryBuffersGiveTheSameFiles) {
  const OracleArchive& archive = large_archive();
  InProcessRun r(archive.bytes);
  // The 40000-byte output buffer and the 20000 + 20000 input block both fail,
  // so the program runs with 5500-byte input and output buffers.
  r.sys.fail_reservation_size(40000);
  r.go();
  const std::vector<std::size_t> reserved = r.sys.reservations();
  EXPECT_NE(std::find(reserved.begin(), reserved.end(), 5500u + 20000u), reserved.end());
  expect_extracted(r, archive);
}

TEST(LzwOracle, ArchiveReadInOddLoadsGivesTheSameFiles) {
  const OracleArchive& small = small_archive();
  // Every read of the archive delivers at most this many bytes; a load always
  // holds at least one whole entry header.
  for (std::size_t load : {29u, 31u, 97u, 1001u}) {
    SCOPED_TRACE("loads of " + std::to_string(load));
    InProcessRun r(small.bytes);
    r.sys.set_load_sizes({load});
    r.go();
    expect_extracted(r, small);
  }
  const OracleArchive& large = large_archive();
  InProcessRun r(large.bytes);
  r.sys.set_load_sizes({4099});
  r.go();
  expect_extracted(r, large);
}

TEST(LzwOracle, SampleArchiveExtractsItsLzwEntries) {
  BinaryRun t;
  t.make_folder("OUT");
  const ProcessResult r = t.run({std::string(UNVOK_SAMPLES) + "/sample.vok", "OUT"});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_TRUE(starts_with(t.text("OUT/CHORUS.TXT"), "Round 1: every code stands for a string,"));
  EXPECT_TRUE(starts_with(t.text("OUT/BANNER.TXT"), "+" + std::string(60, '=') + "+\r\n|"));
}

}  // namespace
}  // namespace vok_test
