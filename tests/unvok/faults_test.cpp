// Faults from outside the archive: a full disk, an output folder where
// nothing can be made, an archive that cannot be read part of the way, and
// answers to the overwrite question that cannot be read. Each ends with its
// message and exit code, and loses nothing that was written before it.
// In-process over the in-memory services for exact positions, end to end
// through the built program for the real system calls.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"
#include "support/run_promises.h"

namespace vok_test {
namespace {

const std::string question =
    "\r\nFile already exists: OUT/B.TXT\r\nDo you want to overwrite it (Y or N) ? ";
const std::string respond = "              Please respond Y or N  ? ";

Bytes prose(std::size_t size) { return numbered_lines(size, "of the file being extracted"); }

// A small first file, then a file of the given method, then a last file.
Bytes three_files(std::uint8_t method, const Bytes& middle) {
  ArchiveBuilder b;
  b.stored("A.TXT", "first file\r\n");
  switch (method) {
    case 2: b.stored("B.TXT", middle); break;
    case 3: b.packed("B.TXT", middle); break;
    case 8: b.method8("B.TXT", middle, 12); break;
    case 9: b.method9("B.TXT", middle); break;
    default: b.method10("B.TXT", middle);
  }
  return b.stored("C.TXT", "last file\r\n").end().bytes();
}

// ---- a full disk -------------------------------------------------------

// The write that fails may be the first, one in the middle of the file, or
// the last one, made by each method's finish chain; with the short-memory
// buffers the file takes many writes.
TEST(Faults, FullDiskEndsAtOnceInEveryMethodAndEveryWrite) {
  const Bytes middle = prose(50000);
  for (int method : {2, 3, 8, 9, 10}) {
    for (bool short_memory : {false, true}) {
      const std::size_t buffer = short_memory ? 5500 : 40000;
      for (std::size_t room : {std::size_t{0}, buffer + 7, middle.size() - 1}) {
        SCOPED_TRACE("method " + std::to_string(method) + ", room for " + std::to_string(room) +
                     (short_memory ? " bytes, short memory" : " bytes"));
        InProcessRun r(three_files(static_cast<std::uint8_t>(method), middle), {"-q"});
        if (short_memory) r.sys.fail_reservation_size(40000);
        // A.TXT takes its 12 bytes of the disk first.
        r.sys.fail_write_after(12 + room);
        r.go();
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.sys.console(), write_failure_text);
        EXPECT_EQ(r.out("A.TXT"), to_bytes("first file\r\n"));
        // What was written of B.TXT stays, a prefix of the file.
        const Bytes b = r.out("B.TXT");
        EXPECT_LE(b.size(), room);
        EXPECT_TRUE(std::equal(b.begin(), b.end(), middle.begin()));
        EXPECT_FALSE(r.has("C.TXT"));
      }
    }
  }
}

// The real file-size limit of the system: the write that crosses it is cut
// short, the next one fails. The program must not take the short write for
// success, must not be ended by the limit's signal, and keeps what reached
// the disk.
TEST(Faults, FileSizeLimitEndsTheRunWithTheWriteMessage) {
  const Bytes middle = prose(100000);
  BinaryRun t;
  t.write("A.VOK", three_files(2, middle));
  t.make_folder("OUT");
  const std::string script = "ulimit -f 64 && exec '" + std::string(UNVOK_BINARY) + "' A.VOK OUT";
  const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output,
            banner + extracting + "OUT/A.TXT" + extracting + "OUT/B.TXT" + write_failure_text);
  EXPECT_EQ(t.text("OUT/A.TXT"), "first file\r\n");
  // What reached the disk is the file's beginning, up to the limit (64 blocks
  // of 512 bytes, or of 1024 where the shell counts so).
  const Bytes written = t.read("OUT/B.TXT");
  EXPECT_TRUE(written.size() == 64 * 512 || written.size() == 64 * 1024) << written.size();
  EXPECT_TRUE(std::equal(written.begin(), written.end(), middle.begin()));
  EXPECT_FALSE(t.exists("OUT/C.TXT"));
}

// ---- an output folder where nothing can be made --------------------------

TEST(Faults, ReadOnlyTargetNamesTheFileThatCannotBeCreated) {
  struct Case {
    const char* what;
    Bytes archive;
    std::vector<std::string> arguments;
    std::string console;
  };
  ArchiveBuilder in_folder;
  in_folder.directory("SUB").stored("F.TXT", "f").end_directory().end();
  const Case cases[] = {
      {"first file",
       three_files(2, prose(100)),
       {},
       banner + "\r\nUnable to create file: OUT/A.TXT" + hint_text},
      {"quiet", three_files(2, prose(100)), {"-q"}, hint_text},
      {"file in a folder that could not be made",
       in_folder.bytes(),
       {},
       banner + "\r\nUnable to create file: OUT/SUB/F.TXT" + hint_text},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(c.archive, c.arguments);
    r.sys.make_read_only("OUT/");
    const int code = run_extractor(r.sys);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(r.sys.console(), c.console);
    EXPECT_EQ(r.output_files(), 0);
    EXPECT_FALSE(r.sys.has_directory("OUT/SUB"));
  }
}

// An existing file in a read-only folder cannot be replaced with -o: its
// replacement is a new file in the folder. The old file stays.
TEST(Faults, ReadOnlyTargetCannotReplaceAnExistingFile) {
  InProcessRun r(three_files(2, prose(100)), {"-o"});
  r.sys.add_file("OUT/A.TXT", to_bytes("old"));
  r.sys.make_read_only("OUT/");
  EXPECT_EQ(run_extractor(r.sys), 1);
  EXPECT_EQ(r.out("A.TXT"), to_bytes("old"));
  EXPECT_EQ(r.sys.console(), banner + "\r\nUnable to create file: OUT/A.TXT" + hint_text);
}

// Through the program: /proc, where even the superuser can make nothing.
TEST(Faults, ProcFolderAsTheTargetThroughTheProgram) {
  BinaryRun t;
  t.write("A.VOK", three_files(2, prose(100)));
  const ProcessResult r = t.run({"A.VOK", "/proc"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, banner + "\r\nUnable to create file: /proc/A.TXT" + hint_text);
}

// Through the program: a folder without write permission. The superuser is
// not bound by it, so as root the program runs without the capability that
// overrides permissions, as a root process in a confined service does.
TEST(Faults, FolderWithoutWritePermissionThroughTheProgram) {
  BinaryRun t;
  t.write("A.VOK", three_files(2, prose(100)));
  t.make_folder("OUT");
  ASSERT_EQ(::chmod((t.folder / "OUT").c_str(), 0555), 0);
  ProcessResult r;
  if (::geteuid() == 0) {
    const std::vector<std::string> arguments = {"--inh-caps=-dac_override",
                                                "--bounding-set=-dac_override",
                                                UNVOK_BINARY,
                                                "A.VOK",
                                                "OUT"};
    r = run_process("/usr/bin/setpriv", arguments, "", t.folder.path());
  } else {
    r = t.run({"A.VOK", "OUT"});
  }
  ::chmod((t.folder / "OUT").c_str(), 0755);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, banner + "\r\nUnable to create file: OUT/A.TXT" + hint_text);
  EXPECT_EQ(t.listing(), (std::vector<std::string>{"A.VOK", "OUT"}));
}

// ---- an archive that cannot be read part of the way -----------------------

// The read fails in the first load, in a later load of a file's data, in the
// refill after passing over a large entry, and in re-reading a header that
// runs past the buffer end. Shown under -q too, without the hint; the files
// before stay complete.
TEST(Faults, ReadErrorPartWayEndsAtOnce) {
  const Bytes big = prose(30000);
  ArchiveBuilder data_in_loads;
  data_in_loads.stored("A.TXT", "first file\r\n").stored("B.TXT", big).end();
  ArchiveBuilder after_skip;
  after_skip.stored("A.TXT", "first file\r\n").skip(25, prose(45000)).stored("C.TXT", "c").end();
  ArchiveBuilder header_reload;
  header_reload.stored("A.TXT", "first file\r\n").stored("P.TXT", prose(20000 - 41 - 29 - 10));
  header_reload.stored("C.TXT", "c").end();
  struct Case {
    const char* what;
    Bytes archive;
    std::size_t readable;
    bool first_file;
  };
  const Case cases[] = {
      {"first load", data_in_loads.bytes(), 0, false},
      {"second load of a file", data_in_loads.bytes(), 20000, true},
      {"refill after a passed-over entry", after_skip.bytes(), 20000, true},
      {"re-reading a header across the buffer end", header_reload.bytes(), 20000, true},
  };
  for (const Case& c : cases) {
    for (bool quiet : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (quiet ? ", quiet" : ""));
      InProcessRun r(c.archive,
                     quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{});
      r.sys.fail_read_after(c.readable);
      r.go();
      EXPECT_EQ(r.code, 1);
      EXPECT_TRUE(ends_with(r.sys.console(), read_failure_text)) << r.sys.console();
      EXPECT_EQ(r.sys.console().find(hint_text), std::string::npos);
      if (quiet) {
        EXPECT_EQ(r.sys.console(), read_failure_text);
      }
      EXPECT_EQ(r.has("A.TXT"), c.first_file);
      if (c.first_file) {
        EXPECT_EQ(r.out("A.TXT"), to_bytes("first file\r\n"));
      }
      EXPECT_FALSE(r.has("C.TXT"));
    }
  }
}

// A directory given as the archive cannot be opened as one.
TEST(Faults, DirectoryAsTheArchiveCannotBeOpened) {
  BinaryRun t;
  t.make_folder("A.VOK");
  const ProcessResult r = t.run({"A.VOK", "-q"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, "\r\nUnable to open compressed file\r\n");
}

// A pipe whose writer stops part of the way is an archive that ends there:
// the program does exactly what it does with the archive cut at that point.
TEST(Faults, PipeClosedPartWayActsAsTheArchiveCutThere) {
  const Bytes archive = three_files(3, prose(3000));
  for (std::size_t given : {std::size_t{0}, std::size_t{41}, std::size_t{500}}) {
    SCOPED_TRACE("pipe closed after " + std::to_string(given) + " bytes");
    BinaryRun t;
    t.make_folder("OUT");
    const std::string fifo = t.folder / "A.VOK";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The writer waits for the program to open the pipe, but not forever.
    std::thread writer([&] {
      int fd = -1;
      for (int tries = 0; fd < 0 && tries < 10000; ++tries) {
        fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) ::usleep(1000);
      }
      if (fd < 0) return;
      ::fcntl(fd, F_SETFL, 0);
      (void)!::write(fd, archive.data(), given);
      ::close(fd);
    });
    const ProcessResult r = t.run({"A.VOK", "OUT"});
    writer.join();

    InProcessRun cut(Bytes(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(given)));
    cut.go();
    EXPECT_EQ(r.exit_code, cut.code);
    EXPECT_EQ(r.output, cut.sys.console());
    EXPECT_EQ(t.read("OUT/A.TXT"), cut.out("A.TXT"));
    EXPECT_EQ(t.exists("OUT/B.TXT"), cut.has("B.TXT"));
  }
}

// An archive whose headers straddle loads, an information entry across a
// load's end and a passed-over entry larger than the buffer: read from a
// pipe, which cannot be positioned, in loads of any size, it extracts exactly
// as the file does.
Bytes straddling_archive() {
  ArchiveBuilder b;
  b.stored("A.TXT", "first file\r\n").skip(25, prose(45000));
  // The next header begins 10 bytes before the end of the first load after
  // the skip entry.
  b.stored("P.TXT", prose(20000 - 29 - 10)).info(21, "the file after the load's end");
  b.stored("C.TXT", prose(39990)).directory("SUB").packed("D.TXT", prose(5000));
  return b.end_directory().end().bytes();
}

TEST(Faults, ArchiveThatCannotBePositionedExtractsAsTheFile) {
  const Bytes archive = straddling_archive();
  for (const std::vector<std::size_t>& loads :
       {std::vector<std::size_t>{0}, {97, 61, 1000}, {19999, 40}, {1}}) {
    SCOPED_TRACE("first load " + std::to_string(loads[0]));
    InProcessRun file(archive);
    file.sys.set_load_sizes(loads);
    const int code = run_extractor(file.sys);
    // Loads too short for a header are a damaged archive either way.
    EXPECT_EQ(code, loads[0] == 1 ? 1 : 0) << file.sys.console();
    InProcessRun pipe(archive);
    pipe.sys.make_unseekable();
    pipe.sys.set_load_sizes(loads);
    EXPECT_EQ(run_extractor(pipe.sys), code);
    EXPECT_EQ(pipe.sys.console(), file.sys.console());
    EXPECT_EQ(pipe.sys.files(), file.sys.files());
  }
}

TEST(Faults, ArchiveOnAPipeThroughTheProgram) {
  const Bytes archive = straddling_archive();
  BinaryRun from_file;
  from_file.write("A.VOK", archive);
  from_file.make_folder("OUT");
  const ProcessResult want = from_file.run({"A.VOK", "OUT"});
  ASSERT_EQ(want.exit_code, 0) << want.output;

  BinaryRun piped;
  piped.write("SOURCE", archive);
  piped.make_folder("OUT");
  std::filesystem::create_symlink("/dev/stdin", piped.folder / "A.VOK");
  const std::string script = "cat SOURCE | '" + std::string(UNVOK_BINARY) + "' A.VOK OUT";
  const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", piped.folder.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, want.output);
  for (const char* name : {"OUT/A.TXT", "OUT/P.TXT", "OUT/C.TXT", "OUT/SUB/D.TXT"}) {
    EXPECT_EQ(piped.read(name), from_file.read(name)) << name;
  }
}

// ---- messages that cannot be written ---------------------------------------

// A full standard output loses the messages, not the files: the run goes on
// to its end and the exit code tells the loss. Under -q nothing is written,
// so nothing is lost.
TEST(Faults, MessagesToAFullOutputEndWithExitOne) {
  const Bytes archive = three_files(2, prose(100));
  for (bool quiet : {false, true}) {
    SCOPED_TRACE(quiet ? "quiet" : "loud");
    InProcessRun r(archive, quiet ? std::vector<std::string>{"-q"} : std::vector<std::string>{});
    r.sys.fail_console();
    EXPECT_EQ(run_extractor(r.sys), quiet ? 0 : 1);
    EXPECT_EQ(r.out("C.TXT"), to_bytes("last file\r\n"));

    BinaryRun t;
    t.write("A.VOK", archive);
    t.make_folder("OUT");
    const std::string script = "exec '" + std::string(UNVOK_BINARY) + "' A.VOK OUT" +
                               (quiet ? " -q" : "") + " > /dev/full";
    const ProcessResult p = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
    EXPECT_EQ(p.exit_code, quiet ? 0 : 1);
    EXPECT_EQ(t.text("OUT/C.TXT"), "last file\r\n");
  }
}

// ---- answers that cannot be read ------------------------------------------

// No answer can be had: the question counts as answered no, with exit code 1;
// the existing file stays as it was and no later entry is extracted.
TEST(Faults, UnreadableAnswerIsNoWithExitOne) {
  struct Case {
    const char* what;
    std::string answers;
    bool read_fails;
    std::string console;
  };
  const Case cases[] = {
      {"end of input", "", false, question},
      {"read error", "", true, question},
      {"unclear answer, then end of input", "maybe\n", false, question + respond},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InProcessRun r(three_files(2, prose(100)));
    r.sys.add_file("OUT/B.TXT", to_bytes("old"));
    r.sys.feed_answers(c.answers);
    if (c.read_fails) r.sys.fail_answers();
    EXPECT_EQ(run_extractor(r.sys), 1);
    EXPECT_EQ(r.sys.console(), banner + extracting + "OUT/A.TXT" + c.console);
    EXPECT_EQ(r.out("B.TXT"), to_bytes("old"));
    EXPECT_FALSE(r.has("C.TXT"));
  }
}

// The same through the program, with standard input closed, a folder as
// standard input (every read fails) and empty standard input.
TEST(Faults, UnreadableStandardInputThroughTheProgram) {
  const char* redirections[] = {"<&-", "< /", "< /dev/null"};
  for (const char* redirection : redirections) {
    SCOPED_TRACE(redirection);
    BinaryRun t;
    t.write("A.VOK", three_files(2, prose(100)));
    t.make_folder("OUT");
    t.write("OUT/B.TXT", to_bytes("old"));
    const std::string script = "exec '" + std::string(UNVOK_BINARY) + "' A.VOK OUT " + redirection;
    const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.output, banner + extracting + "OUT/A.TXT" + question);
    EXPECT_EQ(t.text("OUT/B.TXT"), "old");
    EXPECT_FALSE(t.exists("OUT/C.TXT"));
  }
}

// An archive with a file to be asked about, B.TXT, and behind the first load
// of 20000 bytes a line "y" inside the data of C.TXT.
Bytes archive_with_a_yes_inside() {
  Bytes c(20000 - 41 - 36 - 29 - 1, 'x');
  for (const char* line : {"\n", "y\n"}) c.insert(c.end(), line, line + std::strlen(line));
  c.resize(c.size() + 5000, 'z');
  ArchiveBuilder b;
  b.stored("A.TXT", "first file\r\n").stored("B.TXT", "new B\r\n").stored("C.TXT", c);
  return b.end().bytes();
}

// With standard input closed the archive was opened as descriptor 0, and the
// answer to the overwrite question was read from the archive itself: a "y"
// in the data replaced the file, and the data read as answers was missing
// from the entry.
TEST(Faults, ClosedStandardInputWasAnsweredFromTheArchive) {
  BinaryRun t;
  t.write("A.VOK", archive_with_a_yes_inside());
  t.make_folder("OUT");
  t.write("OUT/B.TXT", to_bytes("old"));
  const std::string script = "exec '" + std::string(UNVOK_BINARY) + "' A.VOK OUT <&-";
  const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, banner + extracting + "OUT/A.TXT" + question);
  EXPECT_EQ(t.text("OUT/B.TXT"), "old");
  EXPECT_FALSE(t.exists("OUT/C.TXT"));
}

// With standard input and output closed the first output file was opened as
// descriptor 1, and the program's messages were written into it.
TEST(Faults, ClosedStandardOutputPutTheMessagesIntoAnExtractedFile) {
  BinaryRun t;
  const Bytes archive = archive_with_a_yes_inside();
  t.write("A.VOK", archive);
  t.make_folder("OUT");
  const std::string script = "exec '" + std::string(UNVOK_BINARY) + "' A.VOK OUT <&- >&-";
  const ProcessResult r = run_process("/bin/sh", {"-c", script}, "", t.folder.path());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.output, "");
  InProcessRun same(archive);
  same.go();
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
    EXPECT_EQ(t.read(std::string("OUT/") + name), same.out(name)) << name;
  }
}

}  // namespace
}  // namespace vok_test
