// Stored names are DOS names in code page 437, or the code page -c names:
// created and shown in UTF-8, checked for plainness on the stored bytes. The
// whole upper half of every code page is compared with Python's own codecs,
// independent tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

Bytes small_archive() {
  ArchiveBuilder b;
  b.stored("F.TXT", "file text").end();
  return b.bytes();
}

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

// The names of an archive that holds every byte from 0x80 to 0xFF once: an
// ASCII letter of its own first (so that no two names are the same in any
// case, as on a system whose names ignore case), then up to eleven bytes.
std::vector<std::string> every_upper_byte() {
  std::vector<std::string> names;
  for (int first = 0x80; first < 0x100; first += 11) {
    std::string name(1, static_cast<char>('A' + names.size()));
    for (int c = first; c < first + 11 && c < 0x100; ++c) name += static_cast<char>(c);
    names.push_back(name);
  }
  return names;
}

// Python's decoding of every_upper_byte() in the code page, one UTF-8 name a
// line; a byte the code page leaves undefined becomes U+FFFD.
std::set<std::string> python_names(const std::string& code_page, const std::filesystem::path& at) {
  const ProcessResult oracle =
      run_process("/usr/bin/python3",
                  {"-c",
                   "import sys\n"
                   "for i, first in enumerate(range(0x80, 0x100, 11)):\n"
                   "    name = bytes([0x41 + i]) + bytes(range(first, min(first + 11, 0x100)))\n"
                   "    sys.stdout.buffer.write(name.decode('cp" +
                       code_page + "', 'replace').encode('utf-8') + b'\\n')\n"},
                  "", at);
  EXPECT_EQ(oracle.exit_code, 0) << oracle.output;
  std::set<std::string> names;
  std::size_t start = 0;
  for (std::size_t end; (end = oracle.output.find('\n', start)) != std::string::npos;
       start = end + 1) {
    names.insert(oracle.output.substr(start, end - start));
  }
  return names;
}

TEST(CodePage, EveryCodePageOfTheSwitchMatchesPythonsCodecForEveryByte) {
  ArchiveBuilder b;
  for (const std::string& name : every_upper_byte()) b.stored(name, "x");
  const Bytes archive = b.end().bytes();
  for (const std::string code_page : {"866", "852", "437", "737", "775", "850", "855", "857", "858",
                                      "860", "861", "862", "863", "864", "865", "869"}) {
    SCOPED_TRACE(code_page);
    BinaryRun t;
    t.write("A.VOK", archive);
    t.make_folder("OUT");
    const ProcessResult r = t.run({"A.VOK", "OUT", "-c" + code_page});
    if (!UNVOK_CONVERTS_CODE_PAGES && code_page != "437") {
      // A build without iconv knows only its own table.
      EXPECT_EQ(r.exit_code, 1);
      EXPECT_EQ(r.output, "\r\nThis system cannot convert code page " + code_page + "\r\n");
      continue;
    }
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::set<std::string> want = python_names(code_page, t.folder.path());
    ASSERT_EQ(want.size(), 12u);
    std::set<std::string> made;
    for (const auto& e : std::filesystem::directory_iterator(t.folder / "OUT")) {
      made.insert(e.path().filename().string());
    }
    EXPECT_EQ(made, want);
    // The listing shows the same names.
    const ProcessResult listed = t.run({"A.VOK", "-l", "-c" + code_page});
    for (const std::string& name : want) {
      EXPECT_NE(listed.output.find("\r\n" + name + " "), std::string::npos) << name;
    }
  }
}

TEST(CodePage, DescriptionsAreShownInTheCodePage) {
  ArchiveBuilder b;
  b.info(20, "\x8F\xE0\xA8\xAC\xA5\xE0").stored("F.TXT", "f");  // "Пример" in 866
  BinaryRun t;
  t.write("A.VOK", b.end().bytes());
  const ProcessResult r = t.run({"A.VOK", "-qoc866"});
  if (!UNVOK_CONVERTS_CODE_PAGES) {
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, "\r\nThis system cannot convert code page 866\r\n");
    EXPECT_FALSE(t.exists("F.TXT"));
    return;
  }
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
  const ProcessResult shown = t.run({"-c866", "A.VOK", "-o"});
  EXPECT_EQ(shown.output,
            banner + "\r\nExtracting \xD0\x9F\xD1\x80\xD0\xB8\xD0\xBC\xD0\xB5\xD1\x80");
}

// The switch's value is a known code page's number and nothing else; a bad
// one ends the run before the archive is opened, shown also under -q.
TEST(CodePage, AnUnknownCodePageEndsTheRunBeforeAnythingIsRead) {
  struct Case {
    std::string word;
    std::string message;
  };
  const Case cases[] = {
      {"-c999", "\r\nUnknown code page: 999\r\n"},
      {"-c932", "\r\nUnknown code page: 932\r\n"},
      {"-c", "\r\nUnknown code page: \r\n"},
      {"-c866o", "\r\nUnknown code page: 866o\r\n"},
      {"-qc 866", "\r\nUnknown code page:  866\r\n"},
      {"-c0866x", "\r\nUnknown code page: 0866x\r\n"},
      {"-c100000000000000000866", "\r\nUnknown code page: 100000000000000000866\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    BinaryRun t;
    t.write("A.vok", small_archive());
    const ProcessResult r = t.run({"A", c.word});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, c.message);
    EXPECT_FALSE(t.exists("F.TXT"));
  }
}

// In-process: a system that cannot convert the code page, and one whose
// table would turn a byte into a separator or a control character.
TEST(CodePage, TheSystemsTableIsUsedOnlyWhereItIsSafe) {
  {
    InProcessRun r(small_archive(), {"-c866"});
    r.go();
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.sys.console(), "\r\nThis system cannot convert code page 866\r\n");
    for (const std::string& line : r.sys.log())
      EXPECT_NE(line.rfind("open_archive", 0), 0u) << line;
  }
  std::vector<std::uint16_t> table(256);
  for (unsigned b = 0; b < 256; ++b)
    table[b] = static_cast<std::uint16_t>(b < 0x80 ? b : 0x400 + b);
  table[0x80] = '/';     // a separator
  table[0x81] = 0x1B;    // escape
  table[0x82] = 0x9B;    // the C1 control CSI
  table['A'] = 'B';      // another ASCII character
  table['%'] = 0x066A;   // a character from U+00A0 on stands for an ASCII byte
  table[0x83] = 0xD800;  // a surrogate
  ArchiveBuilder b;
  b.stored(
      "\x80\x81\x82\x83\x84"
      "A%.T",
      "x");
  InProcessRun r(b.end().bytes(), {"-c866"});
  r.sys.add_code_page(866, table);
  r.go();
  EXPECT_EQ(r.code, 0) << r.sys.console();
  const std::string replacement = "\xEF\xBF\xBD";
  EXPECT_TRUE(r.has(replacement + replacement + replacement + replacement + "\xD2\x84"  // U+0484
                    + replacement + "\xD9\xAA.T"))
      << r.sys.console();
}

}  // namespace
}  // namespace vok_test
