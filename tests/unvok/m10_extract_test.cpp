// Method-10 entries through the whole extractor: round trips of the
// test-side encoder's streams (over the run-length coding) through the unvok
// program and in-process with every buffer size, damaged and truncated
// entries, and the entries of the independently written sample archives.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/binary_run.h"
#include "support/in_process.h"
#include "support/m10_encoder.h"
#include "support/test_data.h"

namespace {

using vok_test::ArchiveBuilder;
using vok_test::Bytes;

using vok_test::method10_payload;
using vok_test::read_file;

// A small vocabulary makes strings recur, which gives the encoder matches to find. The seed keeps
// the round-trip text apart from the text that is damaged later.
Bytes text_like(std::size_t size, unsigned seed) {
  static const char* const words[] = {
      "sliding", "window", "copy",   "of",    "a",    "position", "symbol", "tree", "weight",
      "block",   "leader", "and",    "bytes", "from", "archive",  "entry",  "is",   "to",
      "decoder", "stream", "output", "input", "kept", "load",     "with",   "in",   "1990"};
  return vok_test::word_lines(size, seed, words, 9, "\r\n");
}

// The name serves twice, as the entry's name in the archive and as the output file to read back.
struct Sample {
  const char* name;
  Bytes data;
};

// The small inputs are edge cases: no data, a single byte, and a lone 0x90, which the run-length
// coding must escape because it is its marker. The larger ones exceed a 40000-byte output buffer,
// so their output takes several hand-overs.
std::vector<Sample> round_trip_samples() {
  Bytes repetitive;
  // From i = 5 on, each byte equals the one five places back, so the input is one long repetition
  // at distance 5.
  for (int i = 0; i < 70000; ++i) repetitive.push_back(static_cast<std::uint8_t>("xyzzy"[i % 5]));
  return {
      {"EMPTY.DAT", {}},
      {"ONE.DAT", {0x41}},
      {"MARKER.DAT", {0x90}},
      {"REPEAT.TXT", repetitive},
      {"RUNS.BIN", vok_test::runs(60000)},
      {"NOISE.BIN", vok_test::noise(150000)},
      {"TEXT.TXT", text_like(3000000, 1)},
  };
}

Bytes round_trip_archive(const std::vector<Sample>& samples) {
  ArchiveBuilder b;
  // The CRC covers the original bytes, not the payload, since it is compared with the expanded
  // output.
  for (const Sample& s : samples)
    b.file(s.name, 10, method10_payload(s.data), vok_test::crc16(s.data));
  b.end();
  return b.bytes();
}

TEST(Method10Extract, RoundTripsThroughTheProgram) {
  const std::vector<Sample> samples = round_trip_samples();
  vok_test::BinaryRun run;
  run.write("A.VOK", round_trip_archive(samples));
  run.make_folder("OUT");
  vok_test::ProcessResult result = run.run({"A.VOK", "OUT"});
  EXPECT_EQ(result.exit_code, 0) << result.output;
  // The search covers the whole output, entry names included, so no sample name may contain these
  // letters.
  EXPECT_EQ(result.output.find("CRC"), std::string::npos) << result.output;
  for (const Sample& s : samples) {
    EXPECT_EQ(run.read("OUT/" + std::string(s.name)), s.data) << s.name;
  }
}

// Normal buffers, the short output buffer, both short buffers, and archive
// reads that deliver fewer bytes than asked for.
TEST(Method10Extract, EveryBufferSizeGivesTheSameFiles) {
  const std::vector<Sample> samples = round_trip_samples();
  const Bytes archive = round_trip_archive(samples);
  struct Case {
    const char* what;
    // 0 lets the reservations succeed; 2 and 3 make the program fall back to the short buffers
    // named in the case.
    int fail_number;
    // 0 sets no limit. Other values are below the short buffers' 5500 bytes, so a single read
    // cannot fill even those.
    std::size_t read_chunk;
  };
  const Case cases[] = {
      {"normal buffers", 0, 0},
      {"short output buffer", 2, 0},
      {"short input and output buffers", 3, 0},
      {"reads of 1001 bytes, short buffers", 3, 1001},
      {"reads of 4099 bytes", 0, 4099},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vok_test::InProcessRun r(archive);
    r.sys.fail_reservation_number(c.fail_number);
    // A list of one size holds for every read, because the last size repeats.
    r.sys.set_load_sizes({c.read_chunk});
    r.go();
    EXPECT_EQ(r.code, 0) << r.sys.console();
    for (const Sample& s : samples) EXPECT_EQ(r.out(s.name), s.data) << s.name;
  }
}

// Damaged method-10 data never stops the run early or crashes: the entry is
// decoded as far as it goes and the CRC comparison fails.
TEST(Method10Extract, DamagedEntriesFailTheirCrcCheck) {
  const Bytes data = text_like(200000, 2);
  const Bytes payload = method10_payload(data);
  const std::uint16_t crc = vok_test::crc16(data);
  // Dropping two bytes cuts into the end symbol at the tail and leaves the codes before it as they
  // were.
  const Bytes before_end(payload.begin(), payload.end() - 2);

  ArchiveBuilder no_end_symbol;
  // The entry is built from the shortened payload, so here only the compressed data is incomplete,
  // not the archive around it.
  no_end_symbol.file("CUT.TXT", 10, before_end, crc).end();

  // The archive itself ends inside the entry's data, after the first load.
  ASSERT_GT(payload.size(), 40000u);
  ArchiveBuilder whole;
  whole.file("TRUNC.TXT", 10, payload, crc).end();
  // The cut keeps 30030 bytes in all. The payload alone is longer than 40000, so the cut falls
  // inside it and the entry promises more data than the archive holds.
  const Bytes truncated(whole.bytes().begin(), whole.bytes().begin() + 29 + 30001);

  Bytes flipped = payload;
  // One bit changes a third of the way in, at index 13333 or later, so good data is decoded before
  // the damage is met.
  flipped[flipped.size() / 3] ^= 0x10;
  ArchiveBuilder bit_error;
  bit_error.file("FLIP.TXT", 10, flipped, crc).end();

  struct Case {
    const char* what;
    Bytes archive;
    const char* name;
    // True where the data merely stops, so that what was decoded must agree with the original.
    // After a flipped bit the output may go astray from there on.
    bool prefix_intact;
  };
  const Case cases[] = {
      {"data ends before its end symbol", no_end_symbol.bytes(), "CUT.TXT", true},
      {"archive ends inside the entry", truncated, "TRUNC.TXT", true},
      {"one flipped bit", bit_error.bytes(), "FLIP.TXT", false},
  };
  for (const Case& c : cases) {
    for (int fail_number : {0, 3}) {
      SCOPED_TRACE(std::string(c.what) + (fail_number ? ", short buffers" : ""));
      vok_test::InProcessRun r(c.archive);
      r.sys.fail_reservation_number(fail_number);
      r.go();
      EXPECT_EQ(r.code, 1);
      EXPECT_NE(r.sys.console().find(vok_test::crc_text), std::string::npos) << r.sys.console();
      // The file is kept although its CRC fails, and the checks below need it.
      ASSERT_TRUE(r.has(c.name));
      const Bytes out = r.out(c.name);
      // This shows that the damage really reached the output.
      EXPECT_NE(out, data);
      if (c.prefix_intact) {
        // The lower bound keeps the comparison meaningful and the subtraction below from wrapping
        // around.
        ASSERT_GT(out.size(), 20000u);
        // The last 59 bytes stay uncompared, as the end of the output may come from cut codes.
        // With 20001 bytes out, the first 19942 must match.
        std::size_t sure = out.size() - 59;
        EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(sure)),
                  Bytes(data.begin(), data.begin() + static_cast<long>(sure)));
      }
    }
  }
}

TEST(Method10Extract, EntriesOfTheIndependentWriter) {
  struct Case {
    const char* archive;
    std::vector<std::string> switches;
    const char* extracted;
    const char* expected;
    std::size_t expected_size;  // 0: the whole expected file
  };
  const std::string expected = std::string(UNVOK_FIXTURES) + "/expected/";
  const Case cases[] = {
      {"every-method.vok", {}, "PROSE10.TXT", "PROSE.TXT", 0},
      {"every-method.vok", {}, "RUNS10.BIN", "RUNS.BIN", 0},
      {"every-method.vok", {}, "NOISE10.BIN", "NOISE.BIN", 0},
      {"every-method.vok", {}, "EMPTY10.DAT", "EMPTY.DAT", 0},
      {"every-method.vok", {}, "ONE10.DAT", "ONE.DAT", 0},
      {"every-method.vok", {}, "SUB/INNER.TXT", "PROSE.TXT", 3000},
      {"garbled.vok", {"-gsecret"}, "G10.TXT", "PROSE.TXT", 5000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.archive) + " " + c.extracted);
    // A new run for each case keeps files extracted by an earlier one from satisfying this one, as
    // several cases open the same archive.
    vok_test::BinaryRun run;
    // Only OUT is made here; the entry in SUB relies on the program to create that folder.
    run.make_folder("OUT");
    std::vector<std::string> args = {std::string(UNVOK_FIXTURES) + "/" + c.archive};
    // Switches go between the archive name and the output folder.
    args.insert(args.end(), c.switches.begin(), c.switches.end());
    args.push_back("OUT");
    vok_test::ProcessResult result = run.run(args);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    Bytes want = read_file(expected + c.expected);
    // Some entries hold just the beginning of an expected file: for SUB/INNER.TXT the first 3000
    // bytes of PROSE.TXT are kept.
    if (c.expected_size) want.resize(c.expected_size);
    EXPECT_EQ(run.read("OUT/" + std::string(c.extracted)), want);
  }
}

}  // namespace
