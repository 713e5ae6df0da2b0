// The inputs and the timing of the speed comparison (speed.sh):
//
//   speed_helper corpus text|binary MEGABYTES OUT < LIST
//       concatenates whole files named in LIST (one a line, in the order
//       given) until OUT holds at least MEGABYTES million bytes, passing
//       over any file larger than a tenth of that: text takes files without
//       NUL bytes (a name ending in .gz is read through gzip -dc), binary
//       takes ELF files
//   speed_helper rle IN OUT
//       the run-length coding of IN (the data the LZW stage of method 8 sees)
//   speed_helper archive METHOD ORIGINAL OUT [STREAM]
//       a VOK archive of one entry BENCH.DAT restoring ORIGINAL: method 2
//       stored, 3 run-length packed, 10 from the test-side encoder, 9 the
//       code stream of the .Z file STREAM (compress -b 13), 8 the width
//       byte and the code stream of STREAM (compress -b N of the run-length
//       coded ORIGINAL); method 0 is an archive with no entry at all
//   speed_helper pair RUNS DIR -- A ... [-- B ...]
//       runs command A and command B in turn RUNS times, each with DIR
//       emptied before (untimed) and as its working folder; the first of
//       each pair alternates. A word <FILE is standard input, >FILE standard
//       output (both /dev/null otherwise). Prints one line:
//         median(A/B) min(A/B) median(A) min(A) median(B) min(B)
//         quartile1(A/B) quartile3(A/B) max(A/B)
//       in seconds, or "median(A) min(A)" for A alone. A command that fails
//       ends the helper with status 1.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "support/archive_builder.h"
#include "support/m10_encoder.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using vok_test::Bytes;

bool read_file(const std::string& path, Bytes& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

bool write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

bool read_gzip(const std::string& path, Bytes& bytes) {
  const std::string command = "gzip -dc -- '" + path + "' 2>/dev/null";
  std::FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return false;
  bytes.clear();
  char block[65536];
  for (std::size_t got; (got = std::fread(block, 1, sizeof block, pipe)) > 0;)
    bytes.insert(bytes.end(), block, block + got);
  return pclose(pipe) == 0;
}

bool ends_with(const std::string& s, const char* tail) {
  const std::size_t n = std::strlen(tail);
  return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

int make_corpus(const std::string& kind, std::size_t megabytes, const char* out_path) {
  const bool text = kind == "text";
  if (!text && kind != "binary") return 2;
  const std::size_t wanted = megabytes * 1000 * 1000;
  std::ofstream out(out_path, std::ios::binary);
  std::size_t total = 0;
  std::size_t files = 0;
  Bytes bytes;
  for (std::string path; total < wanted && std::getline(std::cin, path);) {
    if (path.find('\'') != std::string::npos) continue;
    const bool ok = text && ends_with(path, ".gz") ? read_gzip(path, bytes) : read_file(path, bytes);
    if (!ok || bytes.empty() || bytes.size() > wanted / 10) continue;
    if (text && std::memchr(bytes.data(), 0, bytes.size()) != nullptr) continue;
    if (!text && (bytes.size() < 4 || std::memcmp(bytes.data(), "\x7f" "ELF", 4) != 0)) continue;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    total += bytes.size();
    ++files;
  }
  // The rest of the list is read too, so that its writer never meets a closed pipe.
  std::cin.ignore(std::numeric_limits<std::streamsize>::max());
  if (!out || total < wanted) {
    std::fprintf(stderr, "%s corpus: only %zu bytes from %zu files\n", kind.c_str(), total, files);
    return 1;
  }
  std::fprintf(stderr, "%s corpus: %zu bytes from %zu files\n", kind.c_str(), total, files);
  return 0;
}

int rle(const char* in_path, const char* out_path) {
  Bytes data;
  if (!read_file(in_path, data)) return 1;
  return write_file(out_path, vok_test::rle_encode(data)) ? 0 : 1;
}

// The code stream of a .Z file of the given width: the file after its
// three-byte header.
bool z_stream(const char* path, unsigned bits, Bytes& stream) {
  Bytes z;
  if (!read_file(path, z) || z.size() < 3 || z[0] != 0x1F || z[1] != 0x9D ||
      (z[2] & 0x1F) != bits) {
    std::fprintf(stderr, "%s is not a %u-bit .Z file\n", path, bits);
    return false;
  }
  stream.assign(z.begin() + 3, z.end());
  return true;
}

int make_archive(int method, const char* original_path, const char* out_path,
                 const char* stream_path) {
  vok_test::ArchiveBuilder archive;
  if (method != 0) {
    Bytes original;
    if (!read_file(original_path, original)) return 1;
    const std::uint16_t crc = vok_test::crc16(original);
    const auto size = static_cast<std::uint32_t>(original.size());
    Bytes payload;
    switch (method) {
      case 2: archive.stored("BENCH.DAT", original); break;
      case 3: archive.packed("BENCH.DAT", original); break;
      case 10: payload = vok_test::method10_payload(original); break;
      case 9:
        if (stream_path == nullptr || !z_stream(stream_path, 13, payload)) return 1;
        break;
      case 8: {
        Bytes z;
        if (stream_path == nullptr || !read_file(stream_path, z) || z.size() < 3) return 1;
        const unsigned bits = z[2] & 0x1Fu;
        if (bits < 9 || bits > 13 || !z_stream(stream_path, bits, payload)) return 1;
        payload.insert(payload.begin(), static_cast<std::uint8_t>(bits));
        break;
      }
      default: return 2;
    }
    if (method >= 8) {
      archive.file("BENCH.DAT", static_cast<std::uint8_t>(method), payload, crc,
                   vok_test::default_date, vok_test::default_time, size);
    }
  }
  archive.end();
  return write_file(out_path, archive.bytes()) ? 0 : 1;
}

struct Command {
  std::vector<std::string> words;
  std::string input = "/dev/null";
  std::string output = "/dev/null";
};

// Empties the folder, then runs the command in it; the wall-clock seconds,
// or a negative value when it could not run or did not end with status 0.
double timed_run(const Command& c, const fs::path& dir) {
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  std::vector<char*> argv;
  for (const std::string& w : c.words) argv.push_back(const_cast<char*>(w.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, c.input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, c.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  pid_t pid = 0;
  const auto start = std::chrono::steady_clock::now();
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  int status = 0;
  const bool waited = spawned == 0 && waitpid(pid, &status, 0) == pid;
  const auto stop = std::chrono::steady_clock::now();
  posix_spawn_file_actions_destroy(&actions);
  if (!waited || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed (status %d)\n", c.words[0].c_str(), status);
    return -1;
  }
  return std::chrono::duration<double>(stop - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double maximum(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// The value below which a share q of the values lie (linear between ranks).
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const double at = q * static_cast<double>(v.size() - 1);
  const std::size_t below = static_cast<std::size_t>(at);
  if (below + 1 >= v.size()) return v.back();
  const double share = at - static_cast<double>(below);
  return v[below] + share * (v[below + 1] - v[below]);
}

int pair(int argc, char** argv) {
  const int runs = std::atoi(argv[2]);
  const fs::path dir = argv[3];
  std::vector<Command> commands;
  for (int i = 4; i < argc; ++i) {
    const std::string word = argv[i];
    if (word == "--") {
      commands.emplace_back();
    } else if (commands.empty()) {
      return 2;
    } else if (word.size() > 1 && word[0] == '<') {
      commands.back().input = word.substr(1);
    } else if (word.size() > 1 && word[0] == '>') {
      commands.back().output = word.substr(1);
    } else {
      commands.back().words.push_back(word);
    }
  }
  if (runs < 1 || commands.empty() || commands.size() > 2 || !fs::is_directory(dir)) return 2;
  for (const Command& c : commands) {
    if (c.words.empty()) return 2;
  }
  std::vector<std::vector<double>> seconds(commands.size());
  std::vector<double> ratios;
  for (int r = 0; r < runs; ++r) {
    double t[2] = {0, 0};
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const std::size_t which = r % 2 ? commands.size() - 1 - k : k;
      t[which] = timed_run(commands[which], dir);
      if (t[which] < 0) return 1;
      seconds[which].push_back(t[which]);
    }
    if (commands.size() == 2) ratios.push_back(t[0] / t[1]);
  }
  for (const auto& entry : fs::directory_iterator(dir)) fs::remove_all(entry.path());
  if (!ratios.empty()) std::printf("%.6f %.6f ", median(ratios), minimum(ratios));
  for (std::size_t k = 0; k < seconds.size(); ++k)
    std::printf("%s%.6f %.6f", k ? " " : "", median(seconds[k]), minimum(seconds[k]));
  if (!ratios.empty()) {
    std::printf(" %.6f %.6f %.6f", quantile(ratios, 0.25), quantile(ratios, 0.75),
                maximum(ratios));
  }
  std::printf("\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "corpus" && argc == 5)
    return make_corpus(argv[2], std::strtoul(argv[3], nullptr, 10), argv[4]);
  if (command == "rle" && argc == 4) return rle(argv[2], argv[3]);
  if (command == "archive" && (argc == 5 || argc == 6))
    return make_archive(std::atoi(argv[2]), argv[3], argv[4], argc == 6 ? argv[5] : nullptr);
  if (command == "pair" && argc >= 6) {
    const int status = pair(argc, argv);
    if (status == 2) std::fprintf(stderr, "usage: speed_helper pair RUNS DIR -- A ... [-- B ...]\n");
    return status;
  }
  std::fprintf(stderr,
               "usage: speed_helper corpus text|binary MEGABYTES OUT < LIST\n"
               "       speed_helper rle IN OUT\n"
               "       speed_helper archive METHOD ORIGINAL OUT [STREAM]\n"
               "       speed_helper pair RUNS DIR -- A ... [-- B ...]\n");
  return 2;
}
