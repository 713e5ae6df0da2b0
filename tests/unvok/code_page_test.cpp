// Stored names are DOS names in code page 437: created and shown in UTF-8,
// checked for plainness on the stored bytes. The whole upper half of the code
// page is compared with Python's own cp437 codec, an independent table.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

// "étüß─.TXT" as stored: é 0x82, ü 0x81, ß 0xE1, the box-drawing ─ 0xC4.
const std::string stored_name = "\x82t\x81\xE1\xC4.TXT";
const std::string utf8_name = "\xC3\xA9t\xC3\xBC\xC3\x9F\xE2\x94\x80.TXT";

TEST(CodePage, NamesAreCreatedAndShownInUtf8) {
  ArchiveBuilder b;
  b.directory(
       "\x9A"
       "BER")  // Ü
      .stored(stored_name, "contents\r\n")
      .end_directory();
  const Bytes archive = b.end().bytes();
  const std::string folder =
      "\xC3\x9C"
      "BER";

  InProcessRun r(archive);
  r.go();
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/" + folder + "/" + utf8_name);
  EXPECT_TRUE(r.has(folder + "/" + utf8_name));

  BinaryRun t;
  t.write("A.VOK", archive);
  t.make_folder("OUT");
  const ProcessResult p = t.run({"A.VOK", "OUT"});
  EXPECT_EQ(p.exit_code, 0);
  EXPECT_EQ(p.output, r.sys.console());
  EXPECT_EQ(t.text("OUT/" + folder + "/" + utf8_name), "contents\r\n");

  const ProcessResult listed = t.run({"A.VOK", "-l"});
  // The name column counts the fourteen characters, not the bytes.
  EXPECT_NE(listed.output.find("\r\n" + folder + "/" + utf8_name + std::string(24 - 14, ' ') +
                               "         10         10"),
            std::string::npos)
      << listed.output;
}

// Every byte from 0x80 to 0xFF, eight to a name, against Python's codec.
TEST(CodePage, TheWholeUpperHalfMatchesAnIndependentTable) {
  ArchiveBuilder b;
  std::vector<std::string> stored;
  for (int first = 0x80; first < 0x100; first += 8) {
    std::string name;
    for (int c = first; c < first + 8; ++c) name += static_cast<char>(c);
    stored.push_back(name);
    b.stored(name, "x");
  }
  BinaryRun t;
  t.write("A.VOK", b.end().bytes());
  t.make_folder("OUT");
  ASSERT_EQ(t.run({"A.VOK", "OUT"}).exit_code, 0);

  const ProcessResult oracle =
      run_process("/usr/bin/python3",
                  {"-c",
                   "import sys\n"
                   "for first in range(0x80, 0x100, 8):\n"
                   "    sys.stdout.buffer.write(bytes(range(first, first + 8)).decode('cp437')"
                   ".encode('utf-8') + b'\\n')\n"},
                  "", t.folder.path());
  ASSERT_EQ(oracle.exit_code, 0);
  std::set<std::string> want;
  std::size_t start = 0;
  for (std::size_t end; (end = oracle.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    want.insert(oracle.output.substr(start, end - start));
  }
  ASSERT_EQ(want.size(), 16u);
  std::set<std::string> made;
  for (const auto& e : std::filesystem::directory_iterator(t.folder / "OUT")) {
    made.insert(e.path().filename().string());
  }
  EXPECT_EQ(made, want);
}

}  // namespace
}  // namespace vok_test
