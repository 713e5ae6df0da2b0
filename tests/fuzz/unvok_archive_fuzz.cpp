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
// instead of an extraction. The rest is the archive.
//
// Besides the run's promises (run_promises.h), a file that was in OUT/ before
// changes only when it was replaced, and without -o only right after a yes;
// nothing outside OUT/ changes. A test or a listing creates, opens for output
// and asks nothing, and changes no file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "support/archive_builder.h"
#include "support/memory_services.h"
#include "support/run_promises.h"

namespace {

const std::map<std::string, std::string> existing_files = {
    {"OUT/A.TXT", "old A"}, {"OUT/B.BIN", "old B"}, {"OUT/SUB/F.TXT", "old F"}};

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

// A file that was there before was replaced only when allowed.
bool replaced_only_when_allowed(const vok_test::MemoryServices& sys, bool overwrite) {
  std::string last_answer;
  for (const std::string& line : sys.log()) {
    if (line.rfind("answer ", 0) == 0) last_answer = line.substr(7);
    if (line.rfind("replace ", 0) != 0) continue;
    const std::string name = line.substr(8);
    if (existing_files.count(name) == 0 || overwrite) continue;
    if (last_answer.empty() || (last_answer[0] != 'y' && last_answer[0] != 'Y')) return false;
    last_answer.clear();
  }
  for (const auto& [name, old] : existing_files) {
    const auto* f = sys.file(name);
    if (f == nullptr) continue;
    const bool changed = std::string(f->bytes.begin(), f->bytes.end()) != old;
    bool replaced = false;
    for (const std::string& line : sys.log()) replaced = replaced || line == "replace " + name;
    if (changed && !replaced) return false;
  }
  return true;
}

// Reports what was broken with the run's console, then aborts.
[[noreturn]] void fail(const std::string& what, const vok_test::MemoryServices& sys) {
  std::fprintf(stderr, "broken promise: %s\nconsole:\n%s\n", what.c_str(), sys.console().c_str());
  std::abort();
}

// A test or a listing made, opened, wrote or asked nothing, and ended 0 only
// without a failure.
std::string broken_by_a_look(const vok_test::MemoryServices& sys, int code) {
  if (code != 0 && code != 1) return "exit code " + std::to_string(code);
  for (const std::string& line : sys.log()) {
    for (const char* verb : {"mkdir ", "open ", "replace ", "write ", "date ", "answer"}) {
      if (line.rfind(verb, 0) == 0) return "a test or listing did: " + line;
    }
  }
  if (code == 0 && sys.console().find("failed its CRC check") != std::string::npos) {
    return "exit 0 after a failed CRC";
  }
  return "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const unsigned flags = data[0];
  const unsigned second = data[1];

  vok_test::MemoryServices sys;
  std::vector<std::string> args = {"unvok", "A.VOK", "OUT"};
  const bool testing = (second >> 6) == 2;
  const bool listing = (second >> 6) == 3;
  if (testing) args.push_back("-t");
  if (listing) args.push_back("-l");
  if (flags & 0x01) args.push_back("-o");
  if (flags & 0x02) args.push_back("-q");
  if (flags & 0x04) args.push_back("-gKey");
  sys.set_arguments(args);
  sys.add_file("A.VOK", vok_test::Bytes(data + 2, data + size));
  sys.add_directory("OUT");
  sys.set_target("OUT/");
  if (flags & 0x08) sys.fail_reservation_size(40000);
  if (flags & 0x20) {
    sys.add_directory("OUT/SUB");
    for (const auto& [name, old] : existing_files) {
      sys.add_file(name, vok_test::Bytes(old.begin(), old.end()));
    }
  }
  sys.feed_answers(answers_from(second));

  if (flags & 0x10) sys.set_load_sizes({30 + second});
  if (flags & 0x40) sys.fail_answers();
  if (flags & 0x80) sys.make_read_only("OUT/");

  const auto files_before = sys.files();
  const int code = vok_test::run_extractor(sys);
  if (testing || listing) {
    const std::string broken = broken_by_a_look(sys, code);
    if (!broken.empty()) fail(broken, sys);
    if (sys.files() != files_before) fail("a test or listing changed a file", sys);
    return 0;
  }
  const std::string broken = vok_test::broken_promise(sys, code);
  if (!broken.empty()) fail(broken, sys);
  for (const auto& [name, file] : files_before) {
    if (name.rfind("OUT/", 0) == 0) continue;
    const auto* now = sys.file(name);
    if (now == nullptr || !(*now == file)) fail("a file outside the target changed: " + name, sys);
  }
  if ((flags & 0x20) && !replaced_only_when_allowed(sys, (flags & 0x01) != 0)) {
    fail("a file replaced unasked", sys);
  }
  return 0;
}
