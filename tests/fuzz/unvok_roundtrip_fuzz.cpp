// Fuzz target of the round trip: the input describes files and folders, the
// test-side archive builder writes them with the test-side encoders, and the
// whole extractor, over the in-memory services, must give back every file
// exactly, in its folder, with the stored date.
//
// The input's first byte chooses the run: 0x01 a password (garbled entries
// and -g), 0x02 -q, 0x04 the short-memory buffers, 0x08 archive reads of
// 30 + the second byte's value; the second byte is always there. With a
// password, the next byte gives its length (1 to 8, low three bits) and that
// many bytes its letters and digits. Then come the entries, each one control
// byte and what it needs:
//   low three bits: 0 stored, 1 run-length packed, 2 method 8, 3 method 9,
//     4 and 7 method 10, 5 a folder begins, 6 the folder ends;
//   bits 3 to 5: for method 8, the largest code width, 9 + value % 5;
//   bit 6: the contents are a piece repeated (the count, 2 to 257, in a byte
//     after the name byte), which makes the long runs and many-times-defined
//     strings of the decoders' deepest states from a short input;
//   bit 7: the name has an extension.
// A file's control byte is followed by a name byte, the repeat count if any,
// a 16-bit length (low byte first) and that many bytes of contents (fewer
// where the input ends). A folder begin takes a name byte. Names are a letter
// from the name byte and the entry's number, so that no two are the same;
// folders still open at the end are closed.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/memory_services.h"
#include "support/run_promises.h"

namespace {

using vok_test::Bytes;

// Bounds that keep a run quick: entries, folder depth and the contents of
// all files together (repeats included).
constexpr std::size_t most_entries = 48;
constexpr std::size_t deepest = 8;
constexpr std::size_t most_contents = 192 * 1024;

struct Expected {
  std::string path;  // under OUT/
  Bytes contents;
};

// Reads the input's fields in turn; past its end every field is 0 and every
// piece empty.
class Fields {
 public:
  explicit Fields(std::span<const std::uint8_t> in) : in_(in) {}
  bool done() const { return at_ >= in_.size(); }
  unsigned byte() { return done() ? 0 : in_[at_++]; }
  std::span<const std::uint8_t> piece(std::size_t size) {
    const std::size_t n = std::min(size, in_.size() - std::min(at_, in_.size()));
    const auto p = in_.subspan(std::min(at_, in_.size()), n);
    at_ += n;
    return p;
  }

 private:
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

std::string name_of(unsigned name_byte, std::size_t number, bool extension) {
  std::string name(1, static_cast<char>('A' + name_byte % 26));
  name += std::to_string(number);
  if (extension) name += std::string(".") + static_cast<char>('A' + (name_byte / 26) % 26);
  return name;
}

char password_char(unsigned byte) {
  static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  return letters[byte % (sizeof letters - 1)];
}

[[noreturn]] void fail(const std::string& what, const vok_test::MemoryServices& sys) {
  std::fprintf(stderr, "round trip: %s\nconsole:\n%s\n", what.c_str(), sys.console().c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  Fields in(std::span(data, size));
  const unsigned flags = in.byte();
  const unsigned read_size = 30 + in.byte();

  std::string password;
  if (flags & 0x01) {
    const unsigned length = 1 + (in.byte() & 7);
    for (unsigned k = 0; k < length; ++k) password += password_char(in.byte());
  }

  vok_test::ArchiveBuilder b;
  b.garble(password);
  std::vector<Expected> expected;
  std::vector<std::string> folders{"OUT/"};
  std::vector<std::string> made_folders;
  std::size_t contents_total = 0;
  for (std::size_t number = 0; !in.done() && number < most_entries; ++number) {
    const unsigned control = in.byte();
    const unsigned kind = control & 7;
    if (kind == 6) {
      if (folders.size() > 1) {
        folders.pop_back();
        b.end_directory();
      }
      continue;
    }
    const std::string name = name_of(in.byte(), number, (control & 0x80) != 0);
    if (kind == 5) {
      if (folders.size() <= deepest) {
        b.directory(name);
        folders.push_back(folders.back() + name + "/");
        made_folders.push_back(folders.back().substr(0, folders.back().size() - 1));
      }
      continue;
    }
    const unsigned repeats = (control & 0x40) ? 2 + in.byte() : 1;
    const unsigned length = in.byte() | (in.byte() << 8);
    const std::span<const std::uint8_t> piece = in.piece(length);
    Bytes contents;
    for (unsigned r = 0; r < repeats && contents_total + contents.size() + piece.size() <= most_contents;
         ++r) {
      contents.insert(contents.end(), piece.begin(), piece.end());
    }
    contents_total += contents.size();
    switch (kind) {
      case 0: b.stored(name, contents); break;
      case 1: b.packed(name, contents); break;
      case 2: b.method8(name, contents, 9 + ((control >> 3) & 7) % 5); break;
      case 3: b.method9(name, contents); break;
      default: b.method10(name, contents); break;
    }
    expected.push_back({folders.back() + name, std::move(contents)});
  }
  for (std::size_t level = 1; level < folders.size(); ++level) b.end_directory();
  b.end();

  vok_test::MemoryServices sys;
  std::vector<std::string> args = {"unvok", "A.VOK", "OUT"};
  if (!password.empty()) args.push_back("-g" + password);
  if (flags & 0x02) args.push_back("-q");
  sys.set_arguments(std::move(args));
  sys.log_data_calls(false);
  sys.add_file("A.VOK", b.bytes().data(), b.bytes().size());
  sys.add_directory("OUT");
  sys.set_target("OUT/");
  if (flags & 0x04) sys.fail_reservation_size(40000);
  if (flags & 0x08) sys.set_load_sizes({read_size});

  const int code = vok_test::run_extractor(sys);
  const std::string broken = vok_test::broken_promise(sys, code);
  if (!broken.empty()) fail(broken, sys);
  if (code != 0) fail("exit code " + std::to_string(code), sys);

  std::size_t outputs = 0;
  for (const auto& [path, file] : sys.files()) outputs += path.starts_with("OUT/") ? 1 : 0;
  if (outputs != expected.size()) fail("files written: " + std::to_string(outputs), sys);
  for (const Expected& e : expected) {
    const auto* f = sys.file(e.path);
    if (f == nullptr) fail("not written: " + e.path, sys);
    if (f->bytes != e.contents) fail("contents differ: " + e.path, sys);
    if (!f->dated || f->date != vok_test::default_date || f->time != vok_test::default_time) {
      fail("date differs: " + e.path, sys);
    }
  }
  for (const std::string& folder : made_folders) {
    if (!sys.has_directory(folder)) fail("folder not made: " + folder, sys);
  }
  return 0;
}
