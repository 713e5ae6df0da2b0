// Extraction rate of the sliding-window method (10) beside the 13-bit LZW
// method (9), through the unvok program: about 20 MB of text-like data is put
// into one archive per method, each archive is extracted several times into a
// scratch folder, and the median wall-clock time gives the output rate.
//
//   method10_bench [runs] [megabytes]
//
// The method-9 entry is the compress utility's output at 13 bits without its
// three-byte header; the method-10 entry comes from the test-side encoder
// over the run-length coded data.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/m10_encoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vok_test::Bytes;

// A file that cannot be opened gives the same empty result as an empty one. lzw13 notices this by
// the size, main by comparing with the data.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Lines of words drawn with the word frequencies of the prose sample.
Bytes text_like(std::size_t size) {
  Bytes prose = read_file(PROSE_SAMPLE);
  std::vector<std::string> words;
  std::istringstream in(std::string(prose.begin(), prose.end()));
  for (std::string word; in >> word;) words.push_back(word);
  std::mt19937 random(20);
  std::string text;
  text.reserve(size + 64);
  while (text.size() < size) {
    unsigned line = 1 + random() % 18;
    for (unsigned i = 0; i < line; ++i) {
      if (i > 0) text += ' ';
      text += words[random() % words.size()];
    }
    text += "\r\n";
  }
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Starts a program without a shell and waits for it. args[0] must be a path, since posix_spawn
// does not search PATH. The result is the exit status, or -1 when the program cannot be started or
// is ended by a signal.
int run(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  // posix_spawn wants pointers to non-const characters and a null at the end. The pointers lead
  // into the strings of `args`, which outlive the call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// The method-9 payload: compress -b 13 output without its header.
Bytes lzw13(const fs::path& scratch, const Bytes& data) {
  fs::path plain = scratch / "plain";
  fs::path packed = scratch / "plain.Z";
  write_file(plain, data);
  // compress replaces `plain` with `plain.Z`, so just the packed file is left to remove. The
  // option -f lets it overwrite without asking.
  std::string command = "compress -b 13 -f '" + plain.string() + "'";
  if (std::system(command.c_str()) != 0) return {};
  Bytes z = read_file(packed);
  fs::remove(packed);
  if (z.size() < 3) return {};
  return Bytes(z.begin() + 3, z.end());
}

// median_seconds stays 0 until a method has been timed and its output compared; the report skips a
// method still at 0.
struct Method {
  const char* label;
  std::uint8_t method;
  const char* name;
  Bytes payload;
  double median_seconds = 0;
};

// Takes a copy because it sorts. Five values give v[2]; four give the mean of v[1] and v[2]. The
// list must not be empty, which main ensures by skipping a method without timings.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  std::size_t megabytes = argc > 2 ? static_cast<std::size_t>(std::atoi(argv[2])) : 20;
  if (runs < 1 || megabytes < 1) {
    std::fprintf(stderr, "usage: method10_bench [runs] [megabytes]\n");
    return 2;
  }
  char scratch_name[] = "/tmp/method10_bench.XXXXXX";
  if (!mkdtemp(scratch_name)) return 2;
  fs::path scratch = scratch_name;

  Bytes data = text_like(megabytes * 1000 * 1000);
  // One CRC serves both entries, since both must extract to the same data.
  std::uint16_t crc = vok_test::crc16(data);
  Method methods[] = {
      {"method 10", 10, "TEXT10.TXT", m10test::encode_method10(vok_test::rle_encode(data))},
      {"method  9", 9, "TEXT9.TXT", lzw13(scratch, data)},
  };

  int failures = 0;
  for (Method& m : methods) {
    if (m.payload.empty()) {
      std::fprintf(stderr, "%s: no payload (is compress installed?)\n", m.label);
      ++failures;
      continue;
    }
    vok_test::ArchiveBuilder archive;
    archive.file(m.name, m.method, m.payload, crc).end();
    fs::path archive_path = scratch / (std::string(m.name) + ".vok");
    write_file(archive_path, archive.bytes());
    fs::path out = scratch / "out";
    std::vector<double> seconds;
    for (int r = 0; r < runs; ++r) {
      // A fresh folder keeps an extraction from meeting the file of the round before. This work
      // stays outside the timed span.
      fs::remove_all(out);
      fs::create_directory(out);
      // The time covers the whole life of the process, start-up included, not just the decoding.
      auto start = std::chrono::steady_clock::now();
      int status = run({UNVOK_BINARY, archive_path.string(), "-q", out.string()});
      auto stop = std::chrono::steady_clock::now();
      // A failed round ends the rounds of this method. Timings already taken still count, yet the
      // failure makes the exit status 1.
      if (status != 0) {
        std::fprintf(stderr, "%s: unvok ended with %d\n", m.label, status);
        ++failures;
        break;
      }
      seconds.push_back(std::chrono::duration<double>(stop - start).count());
    }
    if (seconds.empty()) continue;
    // Just the last round's output is left to compare. A difference leaves median_seconds at 0, so
    // no rate is printed for wrong output.
    if (read_file(out / m.name) != data) {
      std::fprintf(stderr, "%s: extracted file differs\n", m.label);
      ++failures;
      continue;
    }
    m.median_seconds = median(seconds);
  }
  fs::remove_all(scratch);

  double megabytes_out = static_cast<double>(data.size()) / 1e6;
  for (const Method& m : methods) {
    if (m.median_seconds <= 0) continue;
    // Sizes are in units of 1,000,000 bytes and the rate counts extracted bytes, not packed ones:
    // 20 MB in 0.25 s is printed as 80.0 MB/s.
    std::printf("%s: %6.1f MB/s of output (%.1f MB from %.1f MB, median of %d runs, %.3f s)\n",
                m.label, megabytes_out / m.median_seconds, megabytes_out,
                static_cast<double>(m.payload.size()) / 1e6, runs, m.median_seconds);
  }
  return failures == 0 ? 0 : 1;
}
