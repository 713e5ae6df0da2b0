// What a whole run with a video scene costs beside the decoder alone.
//
// For H.264, VP9 and MJPEG at 640x480 and 1280x720 (videos of 5 s at 30
// frames per second made by the ffmpeg tool from its testsrc2 pattern, in a
// scratch folder), a whole `trisnap -o` run with the video as the scene and
// no display, beside the decoder alone: this program again, as a process of
// its own, decoding with libavcodec the same number of frames the run's
// decoder delivered (counted in one untimed run by frame_count_preload.so),
// with the thread count the scene's reader gives it (0: as many as the
// decoder can use on the processors the process may run on), the file read
// again from its start at its end as the run does. Both are whole processes
// started the same way, so each pays its start and its libraries' loading.
//
// The two are timed in pairs whose first run alternates; per video the
// median of the pairs' wall-time ratios run / decoder is printed with their
// range and quartiles, the medians of both wall times and of the CPU time
// (user + system) of each, and the machine's one-minute load before and
// after. Run it pinned to processors of its own: taskset -c 8-11.
//
//   video_run_bench [PAIRS [TRISNAP]]   (default 15, the trisnap beside this bench's folder)
//   video_run_bench decode FILE N       decodes N frames, the decoder alone
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "decode_alone.h"
#include "load_average.h"

namespace {

namespace fs = std::filesystem;

struct Timing {
  double wall_ms = -1;
  double cpu_ms = -1;
};

// Runs argv in folder with stdin from input (or /dev/null) and stdout and
// stderr to /dev/null, extra environment entries added; its wall and CPU
// time, negative when it failed.
Timing run(const std::vector<std::string>& argv, const std::vector<std::string>& env,
           const std::string& folder, const std::string& input) {
  Timing t;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return t;
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    const int in = open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
    const int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return t;
  const auto end = std::chrono::steady_clock::now();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return t;
  t.wall_ms = std::chrono::duration<double, std::milli>(end - start).count();
  auto ms = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) * 1e3 + static_cast<double>(tv.tv_usec) / 1e3;
  };
  t.cpu_ms = ms(usage.ru_utime) + ms(usage.ru_stime);
  return t;
}

// The value at fraction q of the sorted values.
double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5)];
}

struct Video {
  const char* codec;
  const char* size;
  const char* file;
  const char* encoder;  // the ffmpeg tool's options
};

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "decode") {
    av_log_set_level(AV_LOG_QUIET);
    return bench::decode_frames_ms(argv[2], std::atol(argv[3])) >= 0 ? 0 : 1;
  }
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  const fs::path self = fs::canonical("/proc/self/exe");
  const std::string trisnap =
      argc > 2 ? fs::absolute(argv[2]).string() : (self.parent_path() / "../bin/trisnap").string();
  const std::string preload = (self.parent_path() / "frame_count_preload.so").string();
  if (!fs::exists(trisnap) || !fs::exists(preload)) {
    std::fprintf(stderr, "missing %s or %s\n", trisnap.c_str(), preload.c_str());
    return 2;
  }
  const fs::path folder =
      fs::temp_directory_path() / ("video_run_bench." + std::to_string(getpid()));
  fs::create_directories(folder);
  const std::string keys = (folder / "keys").string();
  std::ofstream(keys) << "ab";

  const Video videos[] = {
      {"H.264", "640x480", "h264-640x480.mp4", "-c:v libx264 -pix_fmt yuv420p"},
      {"H.264", "1280x720", "h264-1280x720.mp4", "-c:v libx264 -pix_fmt yuv420p"},
      {"VP9", "640x480", "vp9-640x480.webm",
       "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 2M"},
      {"VP9", "1280x720", "vp9-1280x720.webm",
       "-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 4M"},
      {"MJPEG", "640x480", "mjpeg-640x480.avi", "-c:v mjpeg -q:v 3"},
      {"MJPEG", "1280x720", "mjpeg-1280x720.avi", "-c:v mjpeg -q:v 3"},
  };
  bool ok = true;
  std::printf(
      "whole trisnap -o run with a video scene / the decoder alone over the same frames; "
      "%d pairs each; one-minute load %.2f\n",
      pairs, bench::load_average());
  std::printf("%-6s %-9s %7s %8s %6s %12s %10s %10s %10s %10s %11s\n", "codec", "size", "frames",
              "ratio", "min", "quartiles", "max", "run ms", "decode ms", "run cpu", "decode cpu");
  for (const Video& v : videos) {
    const std::string video = (folder / v.file).string();
    const std::string make =
        std::string("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi ") +
        "-i testsrc2=size=" + v.size + ":rate=30 -t 5 " + v.encoder + " " + video;
    if (std::system(make.c_str()) != 0) {
      std::fprintf(stderr, "the ffmpeg tool could not make %s\n", v.file);
      ok = false;
      continue;
    }
    const std::vector<std::string> run_argv{trisnap, "-o", "shot"};
    const std::vector<std::string> run_env{"TRISNAP_DISPLAY=none", "TRISNAP_SCENE=" + video};
    // The frames the run's decoder delivers, from one untimed run.
    const std::string count_file = (folder / "count").string();
    std::vector<std::string> count_env = run_env;
    count_env.push_back("LD_PRELOAD=" + preload);
    count_env.push_back("FRAME_COUNT_FILE=" + count_file);
    long frames = 0;
    if (run(run_argv, count_env, folder.string(), keys).wall_ms < 0 ||
        !(std::ifstream(count_file) >> frames) || frames <= 0) {
      std::fprintf(stderr, "the run on %s failed\n", v.file);
      ok = false;
      continue;
    }
    const std::vector<std::string> decode_argv{self.string(), "decode", video,
                                               std::to_string(frames)};
    std::vector<double> ratios, run_wall, decode_wall, run_cpu, decode_cpu;
    const double load_before = bench::load_average();
    for (int p = 0; p < pairs; ++p) {
      Timing r, d;
      if (p % 2 == 0) {
        r = run(run_argv, run_env, folder.string(), keys);
        d = run(decode_argv, {}, folder.string(), "");
      } else {
        d = run(decode_argv, {}, folder.string(), "");
        r = run(run_argv, run_env, folder.string(), keys);
      }
      if (r.wall_ms < 0 || d.wall_ms < 0) {
        std::fprintf(stderr, "a timed run on %s failed\n", v.file);
        ok = false;
        break;
      }
      ratios.push_back(r.wall_ms / d.wall_ms);
      run_wall.push_back(r.wall_ms);
      decode_wall.push_back(d.wall_ms);
      run_cpu.push_back(r.cpu_ms);
      decode_cpu.push_back(d.cpu_ms);
    }
    if (ratios.size() != static_cast<std::size_t>(pairs)) continue;
    std::printf(
        "%-6s %-9s %7ld %8.2f %6.2f %5.2f-%-5.2f %10.2f %10.0f %10.0f %10.0f %11.0f"
        "   load %.2f..%.2f\n",
        v.codec, v.size, frames, quantile(ratios, 0.5), quantile(ratios, 0), quantile(ratios, 0.25),
        quantile(ratios, 0.75), quantile(ratios, 1), quantile(run_wall, 0.5),
        quantile(decode_wall, 0.5), quantile(run_cpu, 0.5), quantile(decode_cpu, 0.5), load_before,
        bench::load_average());
    std::fflush(stdout);
  }
  fs::remove_all(folder);
  return ok ? 0 : 1;
}
