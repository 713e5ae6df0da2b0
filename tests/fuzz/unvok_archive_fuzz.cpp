// Fuzz target for the whole extractor: arbitrary archive bytes extracted into
// OUT/ over the in-memory services.
//
// The input's first byte chooses the run's circumstances, one bit each:
//   0x01 -o, 0x02 -q, 0x04 -gKey (the seeds' garbled archives use it),
//   0x08 the short-memory buffers, 0x10 archive reads of odd sizes,
//   0x20 files already in OUT/ (A.TXT, B.BIN, SUB/F.TXT) that the archive may
//        name, 0x40 answers to the overwrite question cannot be read,
//   0x80 nothing new can be created in OUT/ (a read-only folder).
// The second byte gives up to four answers, two bits each from the lowest
// (0 "y", 1 "n", 2 "maybe", 3 no more input), and with 0x10 the size of the
// reads; its top two bits 2 and 3 choose a test (-t) or a listing (-l)
// instead of an extraction, and 1 an extraction of the entries that the
// patterns -i[A-M]* and -iSUB take and -e*.BIN passes by; its bits 4 and 5
// both set (the third answer "no more input") add the recovery of damaged
// headers (-r). A listing with 0x01 is the JSON listing (-j). The rest is the
// archive.
//
// Besides the run's promises (run_promises.h):
// - a file that was in OUT/ before changes only when it was replaced, and
//   without -o only right after a yes; nothing outside OUT/ changes;
// - every file the run wrote holds the contents whose CRC the archive's
//   header for that name states, as read from the archive here, apart from
//   the file the run was writing when it ended with exit code 1; with -r a
//   file may also hold the contents whose CRC any file header found anywhere
//   in the archive states, or fail its CRC as the run says.
// A test or a listing creates, opens for output and asks nothing, and
// changes no file; a JSON listing writes only lines of one object each,
// with no control character in them. In every run the console holds no
// control byte but the CR LF of line ends, so nothing in the archive moves
// the cursor.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_services.h"
#include "support/run_promises.h"

namespace {

const std::map<std::string, std::string> existing_files = {
    {"OUT/A.TXT", "old A"}, {"OUT/B.BIN", "old B"}, {"OUT/SUB/F.TXT", "old F"}};

// The log line "<verb><name>" (verb with its space) names this file.
bool names(std::string_view line, std::string_view verb, std::string_view name) {
  return line.size() == verb.size() + name.size() && line.starts_with(verb) && line.ends_with(name);
}

bool replaced(const vok_test::MemoryServices& sys, std::string_view name) {
  for (const std::string& line : sys.log()) {
    if (names(line, "replace ", name)) return true;
  }
  return false;
}

bool same_bytes(const vok_test::MemoryServices::File& f, std::span<const std::uint8_t> bytes) {
  return !f.dated && std::equal(f.bytes.begin(), f.bytes.end(), bytes.begin(), bytes.end());
}

bool same_text(const vok_test::MemoryServices::File& f, std::string_view text) {
  return same_bytes(f, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string answers_from(unsigned bits) {
  std::string text;
  for (int k = 0; k < 4; ++k, bits >>= 2) {
    switch (bits & 3) {
      case 0: text += "y\n"; break;
      case 1: text += "n\n"; break;
      case 2: text += "maybe\n"; break;
      default: return text;
    }
  }
  return text;
}

// The files are the archive and (with existing files) those files, all as
// they were before the run, and no others (but standard output).
bool as_before(const vok_test::MemoryServices& sys, std::span<const std::uint8_t> archive,
               bool existing) {
  const std::size_t listed =
      sys.file(vok_test::MemoryServices::standard_output_name) != nullptr ? 1 : 0;
  if (sys.files().size() != 1 + listed + (existing ? existing_files.size() : 0)) return false;
  const auto* a = sys.file("A.VOK");
  if (a == nullptr || !same_bytes(*a, archive)) return false;
  for (const auto& [name, old] : existing_files) {
    const auto* f = sys.file(name);
    if (existing && (f == nullptr || !same_text(*f, old))) return false;
  }
  return true;
}

// A file that was there before was replaced only when allowed.
bool replaced_only_when_allowed(const vok_test::MemoryServices& sys, bool overwrite) {
  std::string_view last_answer;
  for (const std::string& line : sys.log()) {
    if (line.starts_with("answer ")) last_answer = std::string_view(line).substr(7);
    if (!line.starts_with("replace ")) continue;
    const std::string_view name = std::string_view(line).substr(8);
    if (existing_files.count(std::string(name)) == 0 || overwrite) continue;
    if (last_answer.empty() || (last_answer[0] != 'y' && last_answer[0] != 'Y')) return false;
    last_answer = {};
  }
  for (const auto& [name, old] : existing_files) {
    const auto* f = sys.file(name);
    if (f == nullptr) continue;
    if (!same_text(*f, old) && !replaced(sys, name)) return false;
  }
  return true;
}

// A file entry as this reader of the archive finds it: its output name (its
// folder of the walk and its stored name) and the CRC its header states.
// Names with bytes above 0x7F reach the file system converted from the
// archive's character set; for them the stored name is left empty and only
// the CRC is compared.
struct Claim {
  std::size_t folder;
  std::string_view field;
  std::uint16_t crc;
};

struct Claims {
  std::vector<std::string> folders;  // every folder the walk entered, OUT/ first
  std::vector<Claim> files;

  bool names(const Claim& c, std::string_view name) const {
    const std::string& folder = folders[c.folder];
    return name.size() == folder.size() + c.field.size() && name.starts_with(folder) &&
           name.ends_with(c.field);
  }
};

bool plain_ascii(std::string_view name) {
  for (char c : name) {
    if (static_cast<unsigned char>(c) > 0x7F) return false;
  }
  return true;
}

unsigned get16(const std::uint8_t* at) { return at[0] | (at[1] << 8); }

// Walks the entry headers from the start of the archive: marker 0x1A and
// method, then (but for the end marker 0 and the folder end 31) the 13-byte
// name field, the compressed size, date, time, CRC and original size. File
// data (methods 2, 3, 8, 9, 10) and passed-over entries (20 to 29, 34) take
// their compressed size; a folder begin (30) has no data. Stops at the first
// entry it cannot read. The claims keep their storage from run to run.
void claims_of(const std::uint8_t* a, std::size_t size, Claims& claims) {
  claims.folders.assign(1, "OUT/");
  claims.files.clear();
  std::vector<std::size_t> open{0};  // the folders the walk is in, innermost last
  std::size_t pos = 0;
  while (pos + 2 <= size && a[pos] == 0x1A) {
    const unsigned method = a[pos + 1];
    if (method == 0) break;
    if (method == 31) {
      if (open.size() == 1) break;
      open.pop_back();
      pos += 2;
      continue;
    }
    if (size - pos < 29) break;
    const auto* field = reinterpret_cast<const char*>(a + pos + 2);
    const std::size_t length = std::string_view(field, 13).find('\0');
    if (length == std::string_view::npos) break;
    const std::string_view stored(field, length);
    const std::uint64_t data = get16(a + pos + 15) | (std::uint64_t{get16(a + pos + 17)} << 16);
    const bool file = method == 2 || method == 3 || (method >= 8 && method <= 10);
    const bool passed_over = (method >= 20 && method <= 29) || method == 34;
    if (method == 30) {
      claims.folders.push_back(claims.folders[open.back()] + std::string(stored) + "/");
      open.push_back(claims.folders.size() - 1);
      pos += 29;
    } else if (file || passed_over) {
      if (file) {
        const bool plain = plain_ascii(claims.folders[open.back()]) && plain_ascii(stored);
        claims.files.push_back({open.back(), plain ? stored : std::string_view(),
                                static_cast<std::uint16_t>(get16(a + pos + 23))});
      }
      if (data > size - pos - 29) break;
      pos += 29 + static_cast<std::size_t>(data);
    } else {
      break;
    }
  }
}

// With -r: every file header the search may find at any offset, by its CRC
// alone (its folder is not known).
void recovered_claims(const std::uint8_t* a, std::size_t size, Claims& claims) {
  for (std::size_t pos = 0; pos + 29 <= size; ++pos) {
    const unsigned method = a[pos + 1];
    const bool file = method == 2 || method == 3 || (method >= 8 && method <= 10);
    if (a[pos] != 0x1A || !file) continue;
    claims.files.push_back(
        {0, std::string_view(), static_cast<std::uint16_t>(get16(a + pos + 23))});
  }
}

// Whether the run said that the file it extracted under this name failed
// its CRC (a recovery goes on after such a file, which stays).
bool failed_its_crc(const vok_test::MemoryServices& sys, std::string_view name) {
  const std::string& console = sys.console();
  const std::string_view line = "\r\n      Extracting file: ";
  std::string said(line);
  said += name;
  said += "\r\n";
  for (std::size_t at = console.find(said); at != std::string::npos;
       at = console.find(said, at + 1)) {
    const std::size_t next = console.find(line, at + 1);
    const std::size_t crc = console.find("\r\n     Error - This file failed CRC check.", at);
    if (crc != std::string::npos && crc < next) return true;
  }
  return false;
}

// The files under OUT/ that the run wrote (every one but the files that were
// there before and were not replaced), and of them the one it began last.
struct Written {
  std::vector<const std::string*> names;  // names of the layer's files
  const std::string* last = nullptr;
};

void written_by(const vok_test::MemoryServices& sys, bool existing, Written& w) {
  w.names.clear();
  w.last = nullptr;
  for (const auto& [name, file] : sys.files()) {
    if (!name.starts_with("OUT/")) continue;
    if (existing && existing_files.count(name) != 0 && !replaced(sys, name)) continue;
    w.names.push_back(&name);
  }
  for (const std::string& line : sys.log()) {
    for (std::string_view verb : {"open ", "replace "}) {
      if (!line.starts_with(verb)) continue;
      const std::string_view name = std::string_view(line).substr(verb.size());
      for (const std::string* n : w.names) {
        if (*n == name) w.last = n;
      }
    }
  }
}

bool holds_claimed_contents(const vok_test::MemoryServices::File& f, std::string_view name,
                            const Claims& claims) {
  const std::uint16_t crc = vok_test::crc16(f.bytes);
  for (const Claim& c : claims.files) {
    if ((c.field.empty() || claims.names(c, name)) && c.crc == crc) return true;
  }
  return false;
}

// The run's findings about the archive, their storage kept for the next.
Claims claims;
Written written;

// Reports what was broken with the run's console, then aborts.
[[noreturn]] void fail(const std::string& what, const vok_test::MemoryServices& sys) {
  std::fprintf(stderr, "broken promise: %s\nconsole:\n%s\n", what.c_str(), sys.console().c_str());
  std::abort();
}

// A test or a listing made, opened, wrote or asked nothing (but the JSON
// listing's lines on standard output), and ended 0 only without a failure.
std::string broken_by_a_look(const vok_test::MemoryServices& sys, int code) {
  if (code != 0 && code != 1) return "exit code " + std::to_string(code);
  const std::string json_write =
      std::string("write ") + vok_test::MemoryServices::standard_output_name + " ";
  for (const std::string& line : sys.log()) {
    if (line.starts_with(json_write)) continue;
    for (const char* verb : {"mkdir ", "open ", "replace ", "write ", "date ", "answer"}) {
      if (line.rfind(verb, 0) == 0) return "a test or listing did: " + line;
    }
  }
  if (code == 0 && sys.console().find("  failed its ") != std::string::npos) {
    return "exit 0 after a failed file";
  }
  return "";
}

// Nothing of the archive moves the cursor: the console holds no control
// byte but the CR LF pairs of line ends.
std::string broken_by_the_console(const vok_test::MemoryServices& sys) {
  const std::string& c = sys.console();
  for (std::size_t i = 0; i < c.size(); ++i) {
    const auto b = static_cast<unsigned char>(c[i]);
    const bool line_end = (b == '\r' && i + 1 < c.size() && c[i + 1] == '\n') ||
                          (b == '\n' && i > 0 && c[i - 1] == '\r');
    if ((b < 0x20 || b == 0x7F) && !line_end) {
      return "control byte " + std::to_string(b) + " on the console at " + std::to_string(i);
    }
  }
  return "";
}

// Every line of a JSON listing is one object whose keys begin with the path
// and end with the notes, with no control character in it.
std::string broken_json(const vok_test::MemoryServices& sys) {
  const auto* out = sys.file(vok_test::MemoryServices::standard_output_name);
  if (out == nullptr) return "no JSON listing";
  const std::string_view text(reinterpret_cast<const char*>(out->bytes.data()), out->bytes.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) return "a JSON line without its end";
    const std::string_view line = text.substr(at, end - at);
    if (!line.starts_with("{\"path\": ") || !line.ends_with("]}")) return "JSON line: " +
                                                                         std::string(line);
    for (char c : line) {
      if (static_cast<unsigned char>(c) < 0x20) return "control byte in JSON: " + std::string(line);
    }
    at = end + 1;
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const unsigned second = data[1];

  vok_test::MemoryServices sys;
  std::vector<std::string> args;
  args.reserve(10);
  args.insert(args.end(), {"unvok", "A.VOK", "OUT"});
  const bool testing = (second >> 6) == 2;
  const bool listing = (second >> 6) == 3;
  const bool json = listing && (flags & 0x01) != 0;
  const bool choosing = (second >> 6) == 1;
  const bool recovering = (second & 0x30) == 0x30;
  // A test or a listing is checked on every call it made.
  sys.log_data_calls(testing || listing);
  if (testing) args.push_back("-t");
  if (listing) args.push_back(json ? "-j" : "-l");
  if (recovering) args.push_back("-r");
  if (choosing) args.insert(args.end(), {"-i[A-M]*", "-iSUB", "-e*.BIN"});
  if ((flags & 0x01) && !listing) args.push_back("-o");
  if (flags & 0x02) args.push_back("-q");
  if (flags & 0x04) args.push_back("-gKey");
  sys.set_arguments(std::move(args));
  sys.add_file("A.VOK", data + 2, size - 2);
  sys.add_directory("OUT");
  sys.set_target("OUT/");
  if (flags & 0x08) sys.fail_reservation_size(40000);
  if (flags & 0x20) {
    sys.add_directory("OUT/SUB");
    for (const auto& [name, old] : existing_files) {
      sys.add_file(name, reinterpret_cast<const std::uint8_t*>(old.data()), old.size());
    }
  }
  sys.feed_answers(answers_from(second));

  if (flags & 0x10) sys.set_load_sizes({30 + second});
  if (flags & 0x40) sys.fail_answers();
  if (flags & 0x80) sys.make_read_only("OUT/");

  // The files there before the run: the archive, and the existing files.
  const std::span<const std::uint8_t> archive(data + 2, size - 2);
  const int code = vok_test::run_extractor(sys);
  const std::string cursor = broken_by_the_console(sys);
  if (!cursor.empty()) fail(cursor, sys);
  if (testing || listing) {
    const std::string broken = broken_by_a_look(sys, code);
    if (!broken.empty()) fail(broken, sys);
    if (json) {
      const std::string bad = broken_json(sys);
      if (!bad.empty()) fail(bad, sys);
    }
    if (!as_before(sys, archive, (flags & 0x20) != 0)) fail("a test or listing changed a file", sys);
    return 0;
  }
  const std::string broken = vok_test::broken_promise(sys, code);
  if (!broken.empty()) fail(broken, sys);
  const auto* kept = sys.file("A.VOK");
  if (kept == nullptr || !same_bytes(*kept, archive)) {
    fail("a file outside the target changed: A.VOK", sys);
  }
  if ((flags & 0x20) && !replaced_only_when_allowed(sys, (flags & 0x01) != 0)) {
    fail("a file replaced unasked", sys);
  }

  claims_of(archive.data(), archive.size(), claims);
  if (recovering) recovered_claims(archive.data(), archive.size(), claims);
  written_by(sys, (flags & 0x20) != 0, written);
  for (const std::string* name : written.names) {
    if (name == written.last && code != 0) continue;
    if (recovering && failed_its_crc(sys, *name)) continue;
    if (!holds_claimed_contents(*sys.file(*name), *name, claims)) {
      fail("contents unlike the header of " + *name, sys);
    }
  }
  return 0;
}
