// Recovery (-r) of a damaged archive: an archive of every method, a folder,
// information and passed-over entries, damaged in the middle in each way
// the damage tests know (cut off, a run of zeros, a run of random bytes, a
// header overwritten) and with a piece cut out, at every position of a
// stride and in three lengths.
// Every file entry wholly outside the damage comes back byte for byte, in
// an extraction, a test and a listing alike; the run says what it passed
// over and ends with exit code 1.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/binary_run.h"
#include "support/in_process.h"
#include "support/run_promises.h"

namespace vok_test {
namespace {

struct Entry {
  std::size_t begin;  // offset of its marker byte
  std::size_t end;    // offset just past its data
  std::string name;   // stored name of a file or a folder, else empty
  Bytes original;     // a file's contents
  enum Kind { file, folder, folder_end, other } kind;
};

struct Sample {
  Bytes archive;
  std::vector<Entry> entries;
};

Sample make_sample(const std::string& password) {
  Sample s;
  ArchiveBuilder b;
  b.garble(password);
  auto add = [&](Entry::Kind kind, std::string name, Bytes original, auto&& write) {
    const std::size_t begin = b.size();
    write();
    s.entries.push_back({begin, b.size(), std::move(name), std::move(original), kind});
  };
  const Bytes a = numbered_lines(40, "the first file");
  const Bytes r = runs(900, 5), c = prose(1500, 3), d = noise(400, 2), e = prose(2000, 9);
  const Bytes f = to_bytes("inside the folder\r\n"), g = runs(300, 8), h = prose(700, 4);
  add(Entry::other, "", {}, [&] { b.info(20, "recovery sample"); });
  add(Entry::file, "A.TXT", a, [&] { b.stored("A.TXT", a); });
  add(Entry::file, "B.BIN", r, [&] { b.packed("B.BIN", r); });
  add(Entry::file, "C.LZW", c, [&] { b.method8("C.LZW", c, 11); });
  add(Entry::file, "D.LZW", d, [&] { b.method9("D.LZW", d); });
  add(Entry::other, "", {}, [&] { b.skip(25, noise(60, 9)); });
  add(Entry::file, "E.M10", e, [&] { b.method10("E.M10", e); });
  add(Entry::folder, "SUB", {}, [&] { b.directory("SUB"); });
  add(Entry::other, "", {}, [&] { b.info(21, "the file inside"); });
  add(Entry::file, "F.TXT", f, [&] { b.stored("F.TXT", f); });
  add(Entry::folder_end, "", {}, [&] { b.end_directory(); });
  add(Entry::file, "G.BIN", g, [&] { b.packed("G.BIN", g); });
  add(Entry::file, "H.TXT", h, [&] { b.method9("H.TXT", h); });
  add(Entry::file, "I.TXT", a, [&] { b.stored("I.TXT", a); });
  add(Entry::other, "", {}, [&] { b.end(); });
  s.archive = b.bytes();
  return s;
}

// The sample as it is, and with its files' data garbled with a password
// (un-garbled in place in the input buffer, so a search that goes back must
// read the archive again).
const Sample& sample(bool garbled = false) {
  static const Sample plain = make_sample("");
  static const Sample with_password = make_sample("Key");
  return garbled ? with_password : plain;
}

// A damage of the archive over [at, at + length).
struct Damage {
  std::string what;
  std::size_t at;
  std::size_t length;
  std::function<void(Bytes&, std::size_t, std::size_t)> apply;
  bool cut;             // everything from at on is lost
  bool shifts = false;  // what follows moves up
};

void cut_off(Bytes& a, std::size_t at, std::size_t) { a.resize(at); }

// A piece taken out: what follows it moves up.
void cut_out(Bytes& a, std::size_t at, std::size_t length) {
  const std::size_t end = std::min(a.size(), at + length);
  a.erase(a.begin() + static_cast<std::ptrdiff_t>(at),
          a.begin() + static_cast<std::ptrdiff_t>(end));
}

void zeros(Bytes& a, std::size_t at, std::size_t length) {
  for (std::size_t i = at; i < at + length && i < a.size(); ++i) a[i] = 0;
}

void random_run(Bytes& a, std::size_t at, std::size_t length) {
  const Bytes r = random_bytes(length, static_cast<std::uint32_t>(at * 31 + length));
  for (std::size_t i = 0; i < length && at + i < a.size(); ++i) a[at + i] = r[i];
}

// The damages: each kind at every 7th offset from the end of the first file
// to the start of the last, in three lengths; every long header but the
// first and the last overwritten with random bytes.
std::vector<Damage> damages() {
  const Sample& s = sample();
  const std::size_t first = s.entries[1].end;
  const std::size_t last = s.entries[s.entries.size() - 2].begin;
  std::vector<Damage> all;
  for (std::size_t at = first; at < last; at += 7) {
    all.push_back({"cut off", at, s.archive.size() - at, cut_off, true});
    for (std::size_t length : {1u, 29u, 200u}) {
      all.push_back({"zeros", at, length, zeros, false});
      all.push_back({"piece cut out", at, length, cut_out, false, true});
      all.push_back({"random bytes", at, length, random_run, false});
    }
  }
  for (std::size_t k = 2; k + 2 < s.entries.size(); ++k) {
    const Entry& e = s.entries[k];
    if (e.kind == Entry::folder_end) continue;
    all.push_back({"header overwritten", e.begin, 29, random_run, false});
  }
  return all;
}

bool outside(const Entry& e, const Damage& d) {
  return e.end <= d.at || (!d.cut && e.begin >= d.at + d.length);
}

// Where a file that lies wholly outside the damage comes out: below the
// folders whose entries are intact. Empty when a folder entry before it was
// damaged: the folder may then have been read with another name, or not at
// all, or not been left.
std::string place(std::size_t file, const Damage& d) {
  const Sample& s = sample();
  std::string open;
  for (std::size_t k = 0; k < file; ++k) {
    const Entry& e = s.entries[k];
    if (e.kind != Entry::folder && e.kind != Entry::folder_end) continue;
    if (!outside(e, d)) return "";
    if (e.kind == Entry::folder) open += e.name + "/";
    if (e.kind == Entry::folder_end) open.erase(open.rfind('/', open.size() - 2) + 1);
  }
  return open + s.entries[file].name;
}

// Whether text holds "<before><place><after>" or, with place unknown, a
// name ending in "/<name>" or the name alone there.
bool shows(const std::string& text, const std::string& before, const std::string& place,
           const std::string& name, const std::string& after) {
  if (!place.empty()) return text.find(before + place + after) != std::string::npos;
  for (std::size_t at = text.find(name + after); at != std::string::npos;
       at = text.find(name + after, at + 1)) {
    if (at >= before.size() && text.compare(at - before.size(), before.size(), before) == 0) {
      return true;
    }
    if (at > 0 && text[at - 1] == '/') return true;
  }
  return false;
}

TEST(Recovery, EveryEntryOutsideTheDamageComesBackByteForByte) {
  int runs_made = 0;
  for (const bool garbled : {false, true}) {
    const Sample& s = sample(garbled);
    const std::vector<std::string> key =
        garbled ? std::vector<std::string>{"-gkey"} : std::vector<std::string>{};
    for (const Damage& d : damages()) {
      SCOPED_TRACE(d.what + " at " + std::to_string(d.at) + " length " + std::to_string(d.length) +
                   (garbled ? " garbled" : ""));
      Bytes archive = s.archive;
      d.apply(archive, d.at, d.length);
      if (archive == s.archive) continue;  // the damage changed nothing
      ++runs_made;
      auto with = [&](std::vector<std::string> words) {
        words.insert(words.end(), key.begin(), key.end());
        return words;
      };

      // A damage of a date, a description or passed-over data may fail
      // nothing: the exit code is then 0.
      InProcessRun x(archive, with({"-r"}));
      x.go();
      EXPECT_EQ(broken_promise(x.sys, x.code), "");
      InProcessRun t(archive, with({"-r", "-t"}));
      t.go();
      InProcessRun l(archive, with({"-r", "-l"}));
      l.go();
      for (const InProcessRun* run : {&t, &l}) EXPECT_TRUE(run->code == 0 || run->code == 1);
      for (std::size_t k = 0; k < s.entries.size(); ++k) {
        const Entry& e = s.entries[k];
        if (e.kind != Entry::file || !outside(e, d)) continue;
        SCOPED_TRACE(e.name);
        const std::string where = place(k, d);
        bool extracted = false;
        for (const auto& [name, file] : x.sys.files()) {
          const bool named = where.empty() ? name == "OUT/" + e.name || name.ends_with("/" + e.name)
                                           : name == "OUT/" + where;
          extracted = extracted || (named && file.bytes == e.original);
        }
        const bool tested = shows(t.sys.console(), "Testing file: ", where, e.name, "  ok");
        const bool listed = shows(l.sys.console(), "\r\n", where, e.name, " ");
        EXPECT_TRUE(extracted) << x.sys.console();
        EXPECT_TRUE(tested) << t.sys.console();
        // A listing checks no CRC: an entry a piece was cut out of may take
        // the entries after it for its data, up to a plausible header.
        if (!d.shifts) {
          EXPECT_TRUE(listed) << l.sys.console();
        }
      }
    }
  }
  EXPECT_GT(runs_made, 2000);
}

// The run names the bytes it passed over, shows that also under -q, and
// hides the lines of the good files under -q; the built program does the
// same as the run in-process.
TEST(Recovery, TheSkipIsNamedWithItsOffsets) {
  ArchiveBuilder b;
  b.stored("A.TXT", "first").stored("B.TXT", "second");
  const std::size_t damaged_at = b.size();
  b.stored("C.TXT", "third");
  const std::size_t found_at = b.size();
  b.stored("D.TXT", "fourth").end();
  Bytes archive = b.bytes();
  archive[damaged_at] = 0x00;  // C.TXT's marker

  const std::string skip = "\r\nThere is a problem with the compressed file: skipped from byte " +
                           std::to_string(damaged_at) + " to byte " + std::to_string(found_at) +
                           "\r\n";
  InProcessRun quiet(archive, {"-rq"});
  quiet.go();
  EXPECT_EQ(quiet.code, 1);
  EXPECT_EQ(quiet.sys.console(), skip + hint_text);
  EXPECT_EQ(quiet.sys.file_text("OUT/D.TXT"), "fourth");
  EXPECT_FALSE(quiet.has("C.TXT"));

  InProcessRun shown(archive, {"-r"});
  shown.go();
  EXPECT_EQ(shown.sys.console(), banner + extracting + "OUT/A.TXT" + extracting + "OUT/B.TXT" +
                                     skip + extracting + "OUT/D.TXT" + hint_text);

  // An archive on a pipe is searched alike.
  InProcessRun piped(archive, {"-r"});
  piped.sys.make_unseekable();
  piped.go();
  EXPECT_EQ(piped.sys.console(), shown.sys.console());

  BinaryRun p;
  p.write("A.VOK", archive);
  p.make_folder("OUT");
  const ProcessResult r = p.run({"A.VOK", "OUT", "-r"});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.output, shown.sys.console());

  // Without -r the run ends at the damage, as before.
  InProcessRun plain(archive);
  plain.go();
  EXPECT_EQ(plain.code, 1);
  EXPECT_EQ(plain.sys.console(), banner + extracting + "OUT/A.TXT" + extracting + "OUT/B.TXT" +
                                     damaged_text + hint_text);
}

// A file whose data fails its CRC does not end a recovery; the next entries
// are extracted. Nothing found after the damage: skipped to the end.
TEST(Recovery, ACrcFailureGoesOnAndADamageToTheEndIsNamed) {
  ArchiveBuilder b;
  b.stored("A.TXT", "first");
  const std::size_t data = b.size() + 29;
  b.stored("B.TXT", "second").stored("C.TXT", "third");
  const std::size_t tail = b.size();
  b.raw(Bytes{0x55, 0x1A, 0x02});  // no end marker
  Bytes archive = b.bytes();
  archive[data] = 'S';

  InProcessRun q(archive, {"-qr"});
  q.go();
  EXPECT_EQ(q.code, 1);
  EXPECT_EQ(q.sys.console(), extracting + "OUT/B.TXT" + crc_text +
                                 "\r\nThere is a problem with the compressed file: skipped from "
                                 "byte " +
                                 std::to_string(tail) + " to the end\r\n" + hint_text);
  EXPECT_EQ(q.sys.file_text("OUT/B.TXT"), "Second");
  EXPECT_EQ(q.sys.file_text("OUT/C.TXT"), "third");
}

}  // namespace
}  // namespace vok_test
