// What the extractor shows of an archive is what the archive holds, and the
// archive cannot make it show more: a description's line breaks stand as
// line breaks under the description and its other control bytes as their
// pictures, so no note forges a listing row or writes over a line; a test
// fails a file whose decoded size is not its header's, a listing shows the
// header's; a listing or a test takes names as names, however deep, while
// the names that are created fit in the room for names counted in stored
// bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"

namespace vok_test {
namespace {

const std::string testing_line = "\r\n      Testing file: ";

// The note's stored text and how it shows under a label of indent characters:
// CR LF and LF break the line, the next standing under the text; a lone CR is
// the picture U+266A, a tab U+25CB, an escape U+2190.
const std::string note = "top\r\nF.TXT   1   1   0%\rover\tx\x1B[A\nend";
std::string note_shown(std::size_t indent) {
  const std::string next = "\r\n" + std::string(indent, ' ');
  return "top" + next + "F.TXT   1   1   0%\xE2\x99\xAAover\xE2\x97\x8Bx\xE2\x86\x90[A" + next +
         "end";
}

TEST(ShownAsStored, DescriptionsBreakLinesUnderThemselvesAndShowOtherControlBytesAsPictures) {
  struct Case {
    const char* what;
    std::uint8_t method;  // 20 the archive's note, 21 the next file's
    std::vector<std::string> arguments;
    std::string console;  // after the banner
  };
  const Case cases[] = {
      {"archive note, extracting", 20, {}, "\r\nExtracting " + note_shown(11)},
      {"file note, extracting", 21, {}, "\r\n   Extracting " + note_shown(14)},
      {"archive note, listing", 20, {"-l"}, "\r\nArchive note: " + note_shown(14)},
      {"file note, listing", 21, {"-l"}, "\r\nFile note: " + note_shown(11)},
      {"file note, testing",
       21,
       {"-t"},
       "\r\nFile note: " + note_shown(11) + testing_line + "F.TXT  ok\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ArchiveBuilder b;
    InProcessRun r(b.info(c.method, note).stored("F.TXT", "f").end().bytes(), c.arguments);
    r.go();
    EXPECT_EQ(r.code, 0);
    const std::string& console = r.sys.console();
    if (c.arguments.empty() || c.arguments[0] == "-t") {
      EXPECT_EQ(console, banner + c.console);
    } else {
      EXPECT_NE(console.find(c.console + "\r\nF.TXT "), std::string::npos) << console;
    }
    // No byte of the console moves the cursor but a CR LF pair.
    for (std::size_t i = 0; i < console.size(); ++i) {
      const unsigned char ch = static_cast<unsigned char>(console[i]);
      if (ch == '\r') {
        EXPECT_EQ(console[i + 1], '\n') << i;
      } else if (ch == '\n') {
        EXPECT_EQ(console[i - 1], '\r') << i;
      } else {
        EXPECT_FALSE(ch < 0x20 || ch == 0x7F) << "byte " << int{ch} << " at " << i;
      }
    }
  }
}

TEST(ShownAsStored, TestFailsAFileWhoseSizeIsNotItsHeadersAndListingShowsTheHeaders) {
  struct Case {
    const char* what;
    std::string data;
    std::uint32_t header_size;
    std::vector<std::string> arguments;
    std::string verdict;  // behind the file's name
  };
  const Case cases[] = {
      {"one byte said to be four thousand million",
       "x",
       4000000000u,
       {"-t"},
       "  failed its size check: 1 byte, its header says 4000000000"},
      {"shorter than its header, quiet",
       "abc",
       5,
       {"-t", "-q"},
       "  failed its size check: 3 bytes, its header says 5"},
      {"longer than its header",
       "abc",
       1,
       {"-t"},
       "  failed its size check: 3 bytes, its header says 1"},
      {"empty, header says one",
       "",
       1,
       {"-t"},
       "  failed its size check: 0 bytes, its header says 1"},
      {"right size", "abc", 3, {"-t"}, "  ok"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes data = to_bytes(c.data);
    ArchiveBuilder b;
    b.file("F.TXT", 2, data, crc16(data), default_date, default_time, c.header_size);
    b.stored("NEXT.TXT", "n");
    const Bytes archive = b.end().bytes();
    InProcessRun r(archive, c.arguments);
    r.go();
    const bool good = c.verdict == "  ok";
    EXPECT_EQ(r.code, good ? 0 : 1);
    const bool quiet = c.arguments.size() > 1;
    const std::string next = quiet ? "" : testing_line + "NEXT.TXT  ok\r\n";
    EXPECT_EQ(r.sys.console(), (quiet ? "" : banner) + testing_line + "F.TXT" + c.verdict + next);

    // The listing reads no data: it shows the header's size and the saving
    // by it.
    InProcessRun listed(archive, {"-l"});
    listed.go();
    EXPECT_EQ(listed.code, 0);
    const std::string size = std::to_string(c.header_size);
    EXPECT_NE(listed.sys.console().find("\r\nF.TXT" + std::string(19 + 11 - size.size(), ' ') +
                                        size + " "),
              std::string::npos)
        << listed.sys.console();
  }
}

// Directory entries nested count levels deep, each named name, and a file
// F.TXT in the deepest.
Bytes nested(int count, const std::string& name) {
  ArchiveBuilder b;
  for (int i = 0; i < count; ++i) b.directory(name);
  b.stored("F.TXT", "deep");
  for (int i = 0; i < count; ++i) b.end_directory();
  return b.end().bytes();
}

std::string nested_path(int count, const std::string& shown) {
  std::string path;
  for (int i = 0; i < count; ++i) path += shown + "/";
  return path + "F.TXT";
}

TEST(ShownAsStored, ListingAndTestTakeNamesAsNamesAndTheNameRoomCountsStoredBytes) {
  const std::string ascii = "ABCDEFGHIJKL";
  const std::string e_acute(12, '\x82');  // twelve letters that take two bytes each in UTF-8
  std::string e_shown;
  for (int i = 0; i < 12; ++i) e_shown += "\xC3\xA9";
  struct Case {
    const char* what;
    Bytes archive;
    std::vector<std::string> arguments;
    int code;
    std::string console_end;
  };
  const std::string deep15 = nested_path(15, ascii);
  const Case cases[] = {
      {"fifteen levels tested", nested(15, ascii), {"-t"}, 0, deep15 + "  ok\r\n"},
      {"a hundred levels tested", nested(100, "D"), {"-t"}, 0, nested_path(100, "D") + "  ok\r\n"},
      {"fifteen levels extracted do not fit",
       nested(15, ascii),
       {},
       1,
       "\r\nUnable to create file: OUT/" + deep15 + hint_text},
      {"fourteen levels of two-byte letters extracted",
       nested(14, e_acute),
       {},
       0,
       extracting + "OUT/" + nested_path(14, e_shown)},
      {"deeper than the directory levels go",
       nested(200, "D"),
       {"-l"},
       1,
       damaged_text + hint_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(c.archive, c.arguments);
    r.go();
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(ends_with(r.sys.console(), c.console_end)) << r.sys.console();
  }
  InProcessRun listed(nested(15, ascii), {"-l"});
  listed.go();
  EXPECT_EQ(listed.code, 0);
  EXPECT_NE(listed.sys.console().find("\r\n" + deep15 + " "), std::string::npos)
      << listed.sys.console();
  InProcessRun made(nested(14, e_acute));
  made.go();
  EXPECT_EQ(made.sys.file_text("OUT/" + nested_path(14, e_shown)), "deep");
}

}  // namespace
}  // namespace vok_test
