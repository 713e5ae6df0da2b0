// LZW entries through the whole extractor: what its messages, exit code and
// closing hint make of a bad maximum width, damaged codes and empty entries.
#include <gtest/gtest.h>

#include <string>

#include "support/in_process.h"
#include "support/lzw_encoder.h"

namespace vok_test {
namespace {

// Both messages sit in one string, so a match also proves that they stand next to each other in
// this order. The quiet run prints only the second.
const std::string bad_width_report =
    "\r\nFile is compressed using more bits than I can handle."
    "\r\n   Invalid, damaged or encrypted file.";
const std::string hint = "You should use the full VOK program to read this file";

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The codes are made with the setting 12 whatever width_byte says, so between cases with the same
// original only the leading byte differs.
Bytes method8(std::uint8_t width_byte, const Bytes& original) {
  Bytes payload{width_byte};
  const Bytes stream = lzw_encode(rle_encode(original), {12});
  payload.insert(payload.end(), stream.begin(), stream.end());
  return payload;
}

TEST(LzwExtract, BadWidthShowsBothReportsAndFailsTheRun) {
  const Bytes original = to_bytes("a file whose codes are never read\r\n");
  // 8 and 14 lie just outside the widths 9 to 13 that the oracle tests extract.
  for (int width : {0, 8, 14}) {
    SCOPED_TRACE("width byte " + std::to_string(width));
    ArchiveBuilder b;
    b.file("WIDE.TXT", 8, method8(static_cast<std::uint8_t>(width), original), crc16(original))
        .end();
    InProcessRun r(b.bytes());
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.has("WIDE.TXT"));
    // A refused width still leaves an output file, with nothing in it.
    EXPECT_TRUE(r.out("WIDE.TXT").empty());
    const std::string& console = r.sys.console();
    EXPECT_TRUE(contains(console, bad_width_report)) << console;
    EXPECT_TRUE(contains(console, hint)) << console;
  }
}

TEST(LzwExtract, BadWidthUnderQuietShowsOnlyTheSecondReport) {
  const Bytes original = to_bytes("quiet\r\n");
  ArchiveBuilder b;
  b.file("WIDE.TXT", 8, method8(14, original), crc16(original)).end();
  InProcessRun r(b.bytes(), {"-q"});
  r.go();
  EXPECT_EQ(r.code, 1);
  const std::string& console = r.sys.console();
  EXPECT_FALSE(contains(console, "more bits than I can handle")) << console;
  EXPECT_TRUE(contains(console, "\r\n   Invalid, damaged or encrypted file.")) << console;
  EXPECT_TRUE(contains(console, hint)) << console;
}

TEST(LzwExtract, CodeBeyondTheTableIsReportedAndTheCrcDecides) {
  const Bytes original = to_bytes("AB");
  ArchiveBuilder b;
  // 65 and 66 are the literals A and B. After two codes the table has hardly grown, so 400 names
  // no string in it.
  b.file("BAD.TXT", 9, lzw_pack({65, 66, 400}), crc16(original)).end();
  InProcessRun r(b.bytes());
  r.go();
  const std::string& console = r.sys.console();
  EXPECT_TRUE(contains(console, "\r\nDecompression errors: invalid, damaged or encrypted file."))
      << console;
  // The bytes decoded before the bad code are the whole file, so its CRC passes.
  EXPECT_EQ(r.out("BAD.TXT"), original);
  // The decompression message alone is no failure: the exit code stays 0 and the hint, seen above
  // with exit code 1, is missing.
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(contains(console, hint)) << console;
}

TEST(LzwExtract, EntriesWithoutDataGiveEmptyFilesSilently) {
  ArchiveBuilder b;
  // The method-8 entry lacks even its width byte, and that must not be taken for a width of 0,
  // which is refused.
  b.file("EMPTY9.DAT", 9, {}, 0).file("EMPTY8.DAT", 8, {}, 0).end();
  InProcessRun r(b.bytes());
  r.go();
  EXPECT_EQ(r.code, 0) << r.sys.console();
  EXPECT_TRUE(r.has("EMPTY9.DAT"));
  EXPECT_TRUE(r.has("EMPTY8.DAT"));
  EXPECT_TRUE(r.out("EMPTY8.DAT").empty());
  // The search is case-sensitive: this finds the bad-width report, while the decompression message
  // has a small "invalid" and needs its own search.
  EXPECT_FALSE(contains(r.sys.console(), "Invalid")) << r.sys.console();
  EXPECT_FALSE(contains(r.sys.console(), "Decompression errors")) << r.sys.console();
}

}  // namespace
}  // namespace vok_test
