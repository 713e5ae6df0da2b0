// What a video scene costs.
//
// A decoded frame: a 1280x720 YUV 4:2:0 frame (the common video layout)
// made into the 640 x 480 scene samples from its luma plane, as the scene's
// reader does, beside libswscale scaling the same frame straight to 640 x
// 480 gray (the library's own fastest route, which does not keep the scene
// rule). The two are timed in alternating runs; the median of each and
// their ratio are printed, and a conversion must allocate nothing.
//
// A capture: the 640x480 interlaced capture (21 s of emulated time) with a
// video as the scene, beside the same capture with the video's first frame
// as a still picture, in pairs of runs on fresh machines whose first run
// alternates; the median of the pairs' ratios is printed, with the time the
// decoder alone needs for the frames the capture sees, as a share of the
// still capture, and the machine's load. The videos are made by the ffmpeg
// tool (H.264, 30 frames per second, 640x480 and 1280x720) in a scratch
// folder.
//
//   scene_bench [PAIRS]             (default 11)
//   scene_bench capture SCENE [N]   N captures of one scene, to profile
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include "alloc_count.h"
#include "decode_alone.h"
#include "digitize.h"
#include "load_average.h"
#include "media/frame_converter.h"
#include "media/media_scene.h"
#include "support/bound_machine.h"
#include "support/full_frame_request.h"

namespace {

constexpr int source_width = 1280;
constexpr int source_height = 720;
constexpr int runs = 41;
constexpr int frames_per_run = 20;

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double ms_per_frame(F&& convert) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames_per_run; ++i) convert();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / frames_per_run;
}

// Heap allocations made while captures ran, on any of the scene's threads.
std::uint64_t capture_allocations = 0;

// One 640x480 interlaced capture on a fresh machine whose camera sees the
// scene `name` opens; its wall time in ms, or a negative value on failure.
double capture_ms(const std::string& name) {
  std::string error;
  std::unique_ptr<emulator::Scene> scene = host::open_media_scene(name, error);
  if (!scene) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return -1;
  }
  testing_support::BoundMachine machine(std::move(scene));
  std::vector<std::uint8_t> picture(640 * 480);
  IMAGEREQ req = testing_support::full_frame_request(picture.data());
  INITIALIZEDIGITIZER(&req);
  const std::uint64_t allocs_before = bench::allocations;
  const auto start = std::chrono::steady_clock::now();
  const std::uint16_t result = GETPICTURE();
  const auto end = std::chrono::steady_clock::now();
  capture_allocations += bench::allocations - allocs_before;
  if (result != 255) return -1;
  return std::chrono::duration<double, std::milli>(end - start).count();
}

// The capture with a video scene beside the same with its first frame, in
// pairs whose first run alternates; false when a capture failed.
bool compare_captures(const std::string& folder, const char* size, int pairs) {
  const std::string video = folder + "video-" + size + ".mp4";
  const std::string still = folder + "still-" + size + ".png";
  const std::string make = std::string(
                               "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "
                               "testsrc2=size=") +
                           size +
                           ":rate=30 -t 24 -c:v libx264 "
                           "-pix_fmt yuv420p " +
                           video +
                           " && ffmpeg -hide_banner "
                           "-loglevel error -nostdin -y -i " +
                           video + " -frames:v 1 " + still;
  if (std::system(make.c_str()) != 0) {
    std::fprintf(stderr, "the ffmpeg tool could not make the %s video\n", size);
    return false;
  }
  const double load_before = bench::load_average();
  std::vector<double> with_video, with_still, ratios, decoding, over_decoding;
  for (int r = 0; r < pairs; ++r) {
    double video_ms, still_ms;
    if (r % 2 == 0) {
      still_ms = capture_ms(still);
      video_ms = capture_ms(video);
    } else {
      video_ms = capture_ms(video);
      still_ms = capture_ms(still);
    }
    if (still_ms <= 0 || video_ms <= 0) return false;
    with_still.push_back(still_ms);
    with_video.push_back(video_ms);
    ratios.push_back(video_ms / still_ms);
    // The 21.4 s the capture spans are 642 frames at 30 frames per second.
    const double decode_ms = bench::decode_frames_ms(video, 642);
    decoding.push_back(decode_ms / still_ms);
    over_decoding.push_back(video_ms / decode_ms);
  }
  const double ratio = median(ratios);
  std::printf(
      "640x480 interlaced capture, %s H.264 video at 30 frames/s: %.0f ms; its first frame as "
      "a still picture: %.0f ms; video / still %.2f (median of %d alternating pairs, range "
      "%.2f-%.2f; target at most 1.2: %s)\n"
      "    libavcodec alone decoding the 642 frames the capture sees: %.2f times the still "
      "capture; the video capture %.2f times that (medians); load average %.1f before, %.1f "
      "after\n",
      size, median(with_video), median(with_still), ratio, pairs,
      *std::min_element(ratios.begin(), ratios.end()),
      *std::max_element(ratios.begin(), ratios.end()), ratio <= 1.2 ? "met" : "NOT met",
      median(decoding), median(over_decoding), load_before, bench::load_average());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "capture") {
    // scene_bench capture SCENE [RUNS]: the capture alone, to profile.
    const int n = argc > 3 ? std::atoi(argv[3]) : 1;
    for (int i = 0; i < n; ++i) std::printf("%.1f ms\n", capture_ms(argv[2]));
    return 0;
  }
  const int pairs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
  // The source frame: smooth luma and chroma planes with some detail.
  std::uint8_t* yuv[4] = {};
  int yuv_stride[4] = {};
  if (av_image_alloc(yuv, yuv_stride, source_width, source_height, AV_PIX_FMT_YUV420P, 32) < 0)
    return 1;
  for (int y = 0; y < source_height; ++y)
    for (int x = 0; x < source_width; ++x)
      yuv[0][y * yuv_stride[0] + x] =
          static_cast<std::uint8_t>(16 + (x * 3 + y * 2 + (x ^ y) % 17) % 220);
  for (int y = 0; y < source_height / 2; ++y)
    for (int x = 0; x < source_width / 2; ++x) {
      yuv[1][y * yuv_stride[1] + x] = static_cast<std::uint8_t>(64 + x % 128);
      yuv[2][y * yuv_stride[2] + x] = static_cast<std::uint8_t>(64 + y % 128);
    }

  // Ours: the scene rule's tables on the luma plane, video range.
  const host::FrameConverter converter(source_width, source_height,
                                       host::FrameConverter::Layout::gray8, {16, 235, 1});
  std::vector<std::uint8_t> samples(host::FrameConverter::frame_samples);
  auto to_scene = [&] { converter.convert(yuv[0], yuv_stride[0], samples.data()); };

  // The peer: the library alone, to 640 x 480 gray by its nearest-neighbour scaler.
  std::uint8_t* gray[4] = {};
  int gray_stride[4] = {};
  if (av_image_alloc(gray, gray_stride, 640, 480, AV_PIX_FMT_GRAY8, 32) < 0) return 1;
  SwsContext* to_gray = sws_getContext(source_width, source_height, AV_PIX_FMT_YUV420P, 640, 480,
                                       AV_PIX_FMT_GRAY8, SWS_POINT, nullptr, nullptr, nullptr);
  auto library = [&] { sws_scale(to_gray, yuv, yuv_stride, 0, source_height, gray, gray_stride); };
  if (to_gray == nullptr) return 1;

  to_scene();
  library();
  std::vector<double> ours, peer;
  ours.reserve(runs);
  peer.reserve(runs);
  const std::uint64_t allocs_before = bench::allocations;
  for (int r = 0; r < runs; ++r) {
    ours.push_back(ms_per_frame(to_scene));
    peer.push_back(ms_per_frame(library));
  }
  const std::uint64_t allocs = bench::allocations - allocs_before;
  const double ours_ms = median(ours), peer_ms = median(peer);
  std::printf("1280x720 YUV 4:2:0 frame to the 640x480 scene from its luma: %.3f ms per frame\n",
              ours_ms);
  std::printf(
      "libswscale alone to 640x480 gray:                        %.3f ms per frame; ours / library "
      "%.2f "
      "(median of %d alternating runs of %d frames)\n",
      peer_ms, ours_ms / peer_ms, runs, frames_per_run);
  std::printf("allocations during the timed conversions: %llu\n",
              static_cast<unsigned long long>(allocs));

  sws_freeContext(to_gray);
  av_freep(&yuv[0]);
  av_freep(&gray[0]);

  const std::filesystem::path folder = std::filesystem::temp_directory_path() / "scene_bench";
  std::filesystem::create_directories(folder);
  bool captured = true;
  for (const char* size : {"640x480", "1280x720"})
    captured = compare_captures(folder.string() + "/", size, pairs) && captured;
  std::filesystem::remove_all(folder);
  std::printf("allocations during the captures: %llu\n",
              static_cast<unsigned long long>(capture_allocations));
  return allocs == 0 && capture_allocations == 0 && captured ? 0 : 1;
}
