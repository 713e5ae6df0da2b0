// The damage campaign: a sample archive holding every method, a directory,
// information and passed-over entries, cut at every byte position and with
// single bytes changed at every position. Each run ends with exit 0 or 1 and
// the message its damage calls for, never a crash, a hang or a name outside
// the target; what lies before the damage is extracted exactly. Runs go
// in-process over the in-memory services; every 97th also through the built
// program, which must behave byte for byte alike.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"
#include "support/lzw_encoder.h"
#include "support/m10_encoder.h"
#include "support/run_promises.h"

namespace vok_test {
namespace {

// One entry of the sample and where it lies in the archive.
struct Entry {
  std::size_t begin;       // offset of its marker byte
  std::size_t data_begin;  // offset of its data (begin + 2 for two-byte headers)
  std::size_t end;         // offset just past its data
  bool long_header;        // the 29-byte header (all but the directory end and end marker)
  std::string output;      // output name under OUT/ of a file entry, else empty
  Bytes original;          // the file's contents
};

struct Sample {
  std::string password;  // the files' data is garbled with it (empty: not garbled)
  Bytes archive;
  std::vector<Entry> entries;
};

Bytes prose(std::size_t size) {
  return numbered_lines(size, "the stage pipeline hands each load on to the decoder; ");
}

Bytes led_runs(std::size_t size, std::uint32_t seed) {
  Bytes b = runs(size, seed);
  b.insert(b.begin(), 'R');
  return b;
}

Sample make_sample(std::string password) {
  Sample s;
  s.password = password;
  ArchiveBuilder b;
  b.garble(password);
  auto add = [&](std::string output, Bytes original, bool long_header, auto&& write) {
    const std::size_t begin = b.size();
    write();
    const std::size_t data_begin = begin + (long_header ? 29 : 2);
    s.entries.push_back(
        {begin, data_begin, b.size(), long_header, std::move(output), std::move(original)});
  };
  // No file begins with a zero byte: the CRC starts at 0 and so cannot see
  // how many zero bytes lead a file, and the campaign expects every change to
  // a file to be caught.
  const Bytes a = prose(300), r = led_runs(700, 7), c = prose(900), d = noise(200);
  const Bytes e = prose(1200), f = to_bytes("inside the folder\r\n"), g = led_runs(150, 3);
  add("", {}, true, [&] { b.info(20, "campaign sample"); });
  add("A.TXT", a, true, [&] { b.stored("A.TXT", a); });
  add("B.BIN", r, true, [&] { b.packed("B.BIN", r); });
  add("C.LZW", c, true, [&] { b.method8("C.LZW", c, 11); });
  add("D.LZW", d, true, [&] { b.method9("D.LZW", d); });
  add("E.M10", e, true, [&] { b.method10("E.M10", e); });
  add("", {}, true, [&] { b.skip(25, noise(40, 9)); });
  add("", {}, true, [&] { b.directory("SUB"); });
  add("", {}, true, [&] { b.info(21, "the file inside"); });
  add("SUB/F.TXT", f, true, [&] { b.stored("F.TXT", f); });
  add("", {}, false, [&] { b.end_directory(); });
  add("G.BIN", g, true, [&] { b.packed("G.BIN", g); });
  add("", {}, false, [&] { b.end(); });
  s.archive = b.bytes();
  return s;
}

// The sample as it is, and with its files garbled with a password.
const std::vector<Sample>& samples() {
  static const std::vector<Sample> s = {make_sample(""), make_sample("Key")};
  return s;
}

struct Outcome {
  int code = -1;
  std::string console;
  std::map<std::string, Bytes> files;  // under OUT/, without the prefix
  std::set<std::string> folders;       // made under OUT/, without the prefix
  std::string broken;
};

// Files in OUT/ before a run, by name under OUT/: the replacing runs give
// every output of the sample an old version and extract with -o.
using Existing = std::map<std::string, Bytes>;

std::vector<std::string> arguments(const Sample& s, const Existing& existing = {}) {
  std::vector<std::string> args = {"A.VOK", "OUT"};
  if (!s.password.empty()) args.push_back("-g" + s.password);
  if (!existing.empty()) args.push_back("-o");
  return args;
}

Outcome run_in_process(const Sample& s, const Bytes& archive,
                       const std::vector<std::size_t>& loads = {}, const Existing& existing = {}) {
  MemoryServices sys;
  std::vector<std::string> args = arguments(s, existing);
  args.insert(args.begin(), "unvok");
  sys.set_arguments(args);
  sys.add_file("A.VOK", archive);
  sys.add_directory("OUT");
  sys.set_target("OUT/");
  sys.set_load_sizes(loads);
  for (const auto& [name, bytes] : existing) {
    if (name.find('/') != std::string::npos) sys.add_directory("OUT/SUB");
    sys.add_file("OUT/" + name, bytes);
  }
  Outcome o;
  o.code = run_extractor(sys);
  o.console = sys.console();
  for (const auto& [name, file] : sys.files()) {
    if (name.rfind("OUT/", 0) == 0) o.files[name.substr(4)] = file.bytes;
  }
  for (const std::string& line : sys.log()) {
    if (line.rfind("mkdir OUT/", 0) == 0) o.folders.insert(line.substr(10));
  }
  o.broken = broken_promise(sys, o.code);
  return o;
}

// The built program on the same archive must show, write and end alike, and
// leave nothing beside the archive and OUT/.
void expect_binary_alike(const Sample& s, const Bytes& archive, const Outcome& expected,
                         const Existing& existing = {}) {
  BinaryRun t;
  t.write("A.VOK", archive);
  t.make_folder("OUT");
  for (const auto& [name, bytes] : existing) {
    if (name.find('/') != std::string::npos) t.make_folder("OUT/SUB");
    t.write("OUT/" + name, bytes);
  }
  const ProcessResult r = t.run(arguments(s, existing));
  EXPECT_EQ(r.exit_code, expected.code);
  EXPECT_EQ(r.output, expected.console);
  std::vector<std::string> listing = {"A.VOK", "OUT"};
  for (const auto& [name, bytes] : expected.files) {
    listing.push_back("OUT/" + name);
    EXPECT_EQ(t.read("OUT/" + name), bytes) << name;
  }
  for (const std::string& folder : expected.folders) listing.push_back("OUT/" + folder);
  if (!existing.empty() && expected.folders.count("SUB") == 0) listing.push_back("OUT/SUB");
  std::sort(listing.begin(), listing.end());
  EXPECT_EQ(t.listing(), listing);
}

// Every file entry that ends at or before offset limit was extracted exactly.
void expect_extracted_before(const Sample& s, const Outcome& o, std::size_t limit) {
  for (const Entry& e : s.entries) {
    if (e.output.empty() || e.end > limit) continue;
    const auto it = o.files.find(e.output);
    ASSERT_NE(it, o.files.end()) << e.output;
    EXPECT_EQ(it->second, e.original) << e.output;
  }
}

bool ends_with_text(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

struct Tally {
  int tried = 0;
  int exit0 = 0;
  int exit1 = 0;
  int broken = 0;
  int through_binary = 0;

  void count(const Outcome& o) {
    ++tried;
    exit0 += o.code == 0;
    exit1 += o.code == 1;
    broken += !o.broken.empty();
  }
  void print(const char* what) const {
    std::printf(
        "[ campaign ] %s: %d archives, exit 0: %d, exit 1: %d, other: %d, "
        "broken promises: %d, %d also through the program\n",
        what, tried, exit0, exit1, tried - exit0 - exit1, broken, through_binary);
  }
};

TEST(Campaign, SampleExtractsCompletely) {
  for (const Sample& s : samples()) {
    SCOPED_TRACE("password " + s.password);
    const Outcome o = run_in_process(s, s.archive);
    EXPECT_EQ(o.code, 0) << o.console;
    EXPECT_EQ(o.broken, "");
    expect_extracted_before(s, o, s.archive.size());
    expect_binary_alike(s, s.archive, o);
  }
}

// A cut inside a 29-byte header, or right at its end (the reader then finds
// no more than the header's own 27 bytes after re-reading), is a damaged
// archive; a cut at an entry boundary or after a marker ends with the hint
// alone; a cut in a file's data finishes the file with what was read and
// fails its CRC, unless what was lost could not change the file; a cut in the
// data of an entry that is passed over ends with the hint alone.
TEST(Campaign, ArchiveCutAtEveryPosition) {
  Tally tally;
  for (const Sample& s : samples()) {
    for (std::size_t cut = 0; cut < s.archive.size(); ++cut) {
      SCOPED_TRACE("password " + s.password + ", cut at " + std::to_string(cut));
      const Bytes archive(s.archive.begin(), s.archive.begin() + static_cast<std::ptrdiff_t>(cut));
      const Outcome o = run_in_process(s, archive);
      tally.count(o);
      EXPECT_EQ(o.broken, "") << o.console;
      EXPECT_EQ(o.code, 1);
      expect_extracted_before(s, o, cut);

      const Entry* at = nullptr;
      bool in_header = false;
      for (const Entry& e : s.entries) {
        if (e.long_header && cut >= e.begin + 2 && cut <= e.data_begin) in_header = true;
        if (cut >= e.begin && cut < e.end) at = &e;
      }
      ASSERT_NE(at, nullptr);
      for (const Entry& e : s.entries) {
        if (!e.output.empty() && e.begin > cut) {
          EXPECT_EQ(o.files.count(e.output), 0u) << e.output;
        }
      }
      if (in_header) {
        EXPECT_TRUE(ends_with_text(o.console, damaged_text + hint_text)) << o.console;
      } else if (cut < at->data_begin || at->output.empty()) {
        EXPECT_TRUE(ends_with_text(o.console, hint_text)) << o.console;
        EXPECT_EQ(o.console.find(damaged_text), std::string::npos) << o.console;
        EXPECT_EQ(o.console.find(crc_text), std::string::npos) << o.console;
      } else {
        const auto file = o.files.find(at->output);
        ASSERT_NE(file, o.files.end());
        if (ends_with_text(o.console, crc_text)) {
          EXPECT_NE(file->second, at->original);
        } else {
          EXPECT_EQ(file->second, at->original);
          EXPECT_TRUE(ends_with_text(o.console, hint_text)) << o.console;
        }
      }
      // Read in odd loads the cut archive gives the very same run. (Each load
      // holds a whole information entry, as the reader needs to show it.)
      const Outcome odd = run_in_process(s, archive, {97, 61, 1000});
      EXPECT_EQ(odd.code, o.code);
      EXPECT_EQ(odd.console, o.console);
      EXPECT_EQ(odd.files, o.files);
      if (cut % 97 == 0) {
        expect_binary_alike(s, archive, o);
        ++tally.through_binary;
      }
    }
  }
  tally.print("cut at every position");
  EXPECT_EQ(tally.broken, 0);
}

// One byte changed, at every position and in three ways (lowest bit, highest
// bit, all bits): the run may succeed only with every file exact, and every
// file that lies wholly before the change is extracted exactly.
TEST(Campaign, SingleByteChangedAtEveryPosition) {
  Tally tally;
  for (const Sample& s : samples()) {
    for (std::size_t at = 0; at < s.archive.size(); ++at) {
      for (std::uint8_t mask : {std::uint8_t{0x01}, std::uint8_t{0x80}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE("password " + s.password + ", byte " + std::to_string(at) + " xor " +
                     std::to_string(mask));
        Bytes archive = s.archive;
        archive[at] ^= mask;
        const Outcome o = run_in_process(s, archive);
        tally.count(o);
        EXPECT_EQ(o.broken, "") << o.console;
        expect_extracted_before(s, o, at);
        if (o.code == 0) {
          for (const auto& [name, bytes] : o.files) {
            bool known = false;
            for (const Entry& e : s.entries) {
              known = known || (!e.output.empty() && bytes == e.original);
            }
            EXPECT_TRUE(known) << name << " was written with contents of no entry";
          }
        }
        if ((at * 3 + mask) % 97 == 0) {
          expect_binary_alike(s, archive, o);
          ++tally.through_binary;
        }
      }
    }
  }
  tally.print("single byte changed");
  EXPECT_EQ(tally.broken, 0);
}

// Every output of the sample already in OUT/, extracted with -o from the
// archive cut at every position: a file whose entry's data came to its end
// is replaced (a CRC failure keeps the new data, as ever), every other one
// keeps its old contents, and no temporary file is left beside them.
TEST(Campaign, ReplacingFromAnArchiveCutAtEveryPosition) {
  Tally tally;
  for (const Sample& s : samples()) {
    Existing existing;
    for (const Entry& e : s.entries) {
      if (!e.output.empty()) existing[e.output] = to_bytes("old " + e.output);
    }
    for (std::size_t cut = 0; cut <= s.archive.size(); ++cut) {
      SCOPED_TRACE("password " + s.password + ", cut at " + std::to_string(cut));
      const Bytes archive(s.archive.begin(), s.archive.begin() + static_cast<std::ptrdiff_t>(cut));
      const Outcome o = run_in_process(s, archive, {}, existing);
      tally.count(o);
      EXPECT_EQ(o.broken, "") << o.console;
      for (const Entry& e : s.entries) {
        if (e.output.empty()) continue;
        const Bytes& now = o.files.at(e.output);
        if (e.end <= cut) {
          EXPECT_EQ(now, e.original) << e.output;
        } else if (cut <= e.data_begin || cut < e.end) {
          // Not reached, or its data cut short.
          EXPECT_EQ(now, existing.at(e.output)) << e.output;
        }
      }
      EXPECT_EQ(o.files.size(), existing.size());
      if (cut % 97 == 0 || cut == s.archive.size()) {
        expect_binary_alike(s, archive, o, existing);
        ++tally.through_binary;
      }
    }
  }
  tally.print("replacing, cut at every position");
  EXPECT_EQ(tally.broken, 0);
}

// Found by the campaign: a method-10 entry whose data ends exactly where the
// archive ends (the end marker lost) kept its last bytes back for a refill
// that found nothing, so a file whose data was all there failed its CRC.
TEST(Campaign, Method10DataEndingWithTheArchiveWasCutShort) {
  const Bytes original = prose(1200);
  const Bytes stream = method10_payload(original);
  for (std::size_t lead : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE("data cut " + std::to_string(lead) + " bytes short of the buffer end");
    ArchiveBuilder b;
    b.file("E.M10", 10, stream, crc16(original));
    // Loads that end exactly with the entry's data, or just before it.
    const std::size_t header_and_data = b.size();
    const Outcome o = run_in_process(samples()[0], b.bytes(), {header_and_data - lead, lead + 1});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.files.at("E.M10"), original);
    EXPECT_EQ(o.console, banner + extracting + "OUT/E.M10" + hint_text);
  }
}

}  // namespace
}  // namespace vok_test
