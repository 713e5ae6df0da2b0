// What the target folder already holds never leads a write outside it: links
// to files and folders (absolute, relative, dangling), hard links, FIFOs; an
// existing file is replaced only by a complete new one; the archive being
// read is never replaced. Through the built program on the real system, each
// case with a folder ELSE beside the target that must stay byte for byte and
// date for date as it was.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"
#include "support/run_promises.h"

namespace vok_test {
namespace {

namespace fs = std::filesystem;

// Everything below a folder, links not followed: type, contents or link
// target, and the last-write time in nanoseconds.
std::map<std::string, std::string> snapshot(const std::string& folder) {
  std::map<std::string, std::string> seen;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0) continue;
    std::string what = std::to_string(st.st_mode) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
                       std::to_string(st.st_mtim.tv_nsec) + " ";
    if (S_ISLNK(st.st_mode)) {
      what += fs::read_symlink(e.path()).string();
    } else if (S_ISREG(st.st_mode)) {
      std::ifstream in(e.path(), std::ios::binary);
      what += std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    seen[fs::relative(e.path(), folder).string()] = what;
  }
  return seen;
}

const std::string new_data = "the archive's F.TXT\r\n";

Bytes file_archive() {
  ArchiveBuilder b;
  return b.stored("F.TXT", new_data).end().bytes();
}

Bytes folder_archive() {
  ArchiveBuilder b;
  return b.directory("D").stored("F.TXT", new_data).end_directory().end().bytes();
}

std::string cannot_create(const std::string& name) {
  return banner + "\r\nUnable to create file: " + name + hint_text;
}

TEST(TargetSafety, NothingTheTargetHoldsLeadsOutsideIt) {
  struct Case {
    const char* what;
    std::function<void(const BinaryRun&)> prepare;  // OUT and ELSE/victim exist
    Bytes archive;
    std::vector<std::string> arguments;
    std::string answers;
    int code;
    std::string console;
    std::string out_f;  // contents of OUT/F.TXT afterwards, when it is a file
  };
  auto link = [](const std::string& to, const std::string& name) {
    return [to, name](const BinaryRun& t) { fs::create_symlink(to, t.folder / name); };
  };
  auto fifo = [](const BinaryRun& t) {
    ASSERT_EQ(::mkfifo((t.folder / "OUT/F.TXT").c_str(), 0644), 0);
  };
  const std::string victim_path = "../ELSE/victim";
  const Case cases[] = {
      {"link to a file, -o",
       link(victim_path, "OUT/F.TXT"),
       file_archive(),
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       ""},
      {"link to a file, answered y",
       link(victim_path, "OUT/F.TXT"),
       file_archive(),
       {},
       "y\n",
       1,
       cannot_create("OUT/F.TXT"),
       ""},
      {"absolute link to a file",
       nullptr,
       file_archive(),
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       ""},
      {"dangling link",
       link("../ELSE/new.txt", "OUT/F.TXT"),
       file_archive(),
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       ""},
      {"link to /dev/full",
       link("/dev/full", "OUT/F.TXT"),
       file_archive(),
       {"-o"},
       "",
       1,
       cannot_create("OUT/F.TXT"),
       ""},
      {"link to a folder as a directory entry",
       link("../ELSE", "OUT/D"),
       folder_archive(),
       {},
       "",
       1,
       cannot_create("OUT/D"),
       ""},
      {"link to a folder as a directory entry, -o",
       link("../ELSE", "OUT/D"),
       folder_archive(),
       {"-o"},
       "",
       1,
       cannot_create("OUT/D"),
       ""},
      {"hard link shared with a name outside, -o",
       [](const BinaryRun& t) {
         fs::create_hard_link(t.folder / "ELSE/victim", t.folder / "OUT/F.TXT");
       },
       file_archive(),
       {"-o"},
       "",
       0,
       banner + extracting + "OUT/F.TXT",
       new_data},
      {"hard link, answered y",
       [](const BinaryRun& t) {
         fs::create_hard_link(t.folder / "ELSE/victim", t.folder / "OUT/F.TXT");
       },
       file_archive(),
       {},
       "y\n",
       0,
       banner + "\r\nFile already exists: OUT/F.TXT\r\nDo you want to overwrite it (Y or N) ? " +
           extracting + "OUT/F.TXT",
       new_data},
      {"FIFO", fifo, file_archive(), {}, "y\n", 1, cannot_create("OUT/F.TXT"), ""},
      {"FIFO, -o", fifo, file_archive(), {"-o"}, "", 1, cannot_create("OUT/F.TXT"), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    t.write("A.VOK", c.archive);
    t.make_folder("OUT");
    t.make_folder("ELSE");
    t.write("ELSE/victim", to_bytes("the victim's own data\n"));
    if (c.prepare) {
      c.prepare(t);
    } else {
      fs::create_symlink(t.folder / "ELSE/victim", t.folder / "OUT/F.TXT");
    }
    const auto before = snapshot(t.folder / "ELSE");
    std::vector<std::string> args = {"10", UNVOK_BINARY, "A.VOK", "OUT"};
    args.insert(args.end(), c.arguments.begin(), c.arguments.end());
    // The time bound: a FIFO opened for writing would block forever.
    const ProcessResult r = run_process("/usr/bin/timeout", args, c.answers, t.folder.path());
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(r.output, c.console);
    EXPECT_EQ(snapshot(t.folder / "ELSE"), before);
    if (!c.out_f.empty()) {
      EXPECT_EQ(t.text("OUT/F.TXT"), c.out_f);
    }
    // No temporary file is left beside the output.
    for (const auto& e : fs::directory_iterator(t.folder / "OUT")) {
      const std::string name = e.path().filename().string();
      EXPECT_TRUE(name == "F.TXT" || name == "D") << name;
    }
  }
}

// The target path itself is the user's: a link given as the target is
// followed, only what lies below it is not.
TEST(TargetSafety, TargetPathThatIsALinkIsUsed) {
  BinaryRun t;
  t.write("A.VOK", folder_archive());
  t.make_folder("REAL");
  fs::create_symlink("REAL", t.folder / "OUT");
  const ProcessResult r = t.run({"A.VOK", "OUT"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, banner + extracting + "OUT/D/F.TXT");
  EXPECT_EQ(t.text("REAL/D/F.TXT"), new_data);
}

// An entry named like the archive, extracted into the archive's own folder,
// would replace the file being read; a hard link to the archive is the same
// file under another name.
TEST(TargetSafety, TheArchiveBeingReadIsNeverReplaced) {
  ArchiveBuilder b;
  const Bytes archive = b.stored("A.VOK", "not an archive\r\n").stored("L.VOK", "x").end().bytes();
  struct Case {
    const char* what;
    std::vector<std::string> arguments;
    std::string console;
  };
  const Case cases[] = {
      {"its own name, no target path", {"A.VOK", "-o"}, cannot_create("A.VOK")},
      {"without -o, no question", {"A.VOK"}, cannot_create("A.VOK")},
      {"through a hard link",
       {"A.VOK", "SUB", "-o"},
       banner + extracting + "SUB/A.VOK" + "\r\nUnable to create file: SUB/L.VOK" + hint_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    t.write("A.VOK", archive);
    t.make_folder("SUB");
    fs::create_hard_link(t.folder / "A.VOK", t.folder / "SUB/L.VOK");
    const ProcessResult r = t.run(c.arguments, "y\n");
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, c.console);
    EXPECT_EQ(t.read("A.VOK"), archive);
    EXPECT_EQ(t.read("SUB/L.VOK"), archive);
  }
}

// ---- replacing an existing file -------------------------------------------

// The old file stays unless the entry's data came to its end; then the new
// data takes its place, also with a CRC failure (the file stays, as every
// file that fails its CRC). Nothing else is left in the folder.
TEST(Replacing, OldFileSurvivesUnlessTheEntryEnded) {
  const Bytes big = noise(30000, 5);
  ArchiveBuilder good;
  good.stored("A.TXT", "first\r\n").stored("B.TXT", big).stored("C.TXT", "c").end();
  ArchiveBuilder bad_crc;
  bad_crc.file("B.TXT", 2, big, static_cast<std::uint16_t>(crc16(big) ^ 1)).end();
  const Bytes cut(good.bytes().begin(), good.bytes().begin() + 36 + 29 + 25000);
  struct Case {
    const char* what;
    Bytes archive;
    std::size_t write_room;  // bytes the disk takes (0: no limit)
    int code;
    bool replaced;
    std::string console_end;
  };
  const Case cases[] = {
      {"good entry", good.bytes(), 0, 0, true, extracting + "OUT/C.TXT"},
      {"CRC failure", bad_crc.bytes(), 0, 1, true, crc_text},
      {"archive cut inside the entry", cut, 0, 1, false, crc_text},
      {"write failure", good.bytes(), 7 + 20000, 1, false, write_failure_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(c.archive, {"-o"});
    r.sys.add_file("OUT/B.TXT", to_bytes("old B"));
    if (c.write_room != 0) r.sys.fail_write_after(c.write_room);
    r.go();
    EXPECT_EQ(r.code, c.code);
    EXPECT_TRUE(ends_with(r.sys.console(), c.console_end)) << r.sys.console();
    EXPECT_EQ(r.out("B.TXT"), c.replaced ? big : to_bytes("old B"));
    if (c.replaced) {
      EXPECT_TRUE(r.sys.file("OUT/B.TXT")->dated);
    }
    const auto& log = r.sys.log();
    EXPECT_EQ(std::count(log.begin(), log.end(), "abandon OUT/B.TXT"), c.replaced ? 0 : 1);
  }
}

// The same through the program: a real file-size limit and a cut archive
// leave the old file and no temporary file; a good entry replaces it with
// its stored date.
TEST(Replacing, ThroughTheProgram) {
  const Bytes big = noise(200000, 9);
  ArchiveBuilder good;
  good.stored("B.TXT", big, dos_date(1999, 12, 31), dos_time(23, 59, 58)).end();
  const Bytes cut(good.bytes().begin(), good.bytes().begin() + 29 + 150000);
  struct Case {
    const char* what;
    Bytes archive;
    const char* limit;  // ulimit -f value ("unlimited" for none)
    int code;
    bool replaced;
  };
  const Case cases[] = {
      {"good entry", good.bytes(), "unlimited", 0, true},
      {"archive cut", cut, "unlimited", 1, false},
      {"file-size limit", good.bytes(), "64", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BinaryRun t;
    t.write("A.VOK", c.archive);
    t.make_folder("OUT");
    t.write("OUT/B.TXT", to_bytes("old B"));
    const std::string script =
        std::string("ulimit -f ") + c.limit + " && exec '" + UNVOK_BINARY + "' A.VOK OUT -o -q";
    const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(t.read("OUT/B.TXT"), c.replaced ? big : to_bytes("old B"));
    EXPECT_EQ(t.listing(), (std::vector<std::string>{"A.VOK", "OUT", "OUT/B.TXT"}));
    if (c.replaced) {
      struct stat st;
      ASSERT_EQ(::stat((t.folder / "OUT/B.TXT").c_str(), &st), 0);
      struct tm local;
      ::localtime_r(&st.st_mtime, &local);
      EXPECT_EQ(local.tm_year, 99);
      EXPECT_EQ(local.tm_sec, 58);
    }
  }
}

}  // namespace
}  // namespace vok_test
