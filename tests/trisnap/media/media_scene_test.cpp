// Scenes the host opens: which TRISNAP_SCENE values are its own, what a
// build without FFmpeg's libraries says about them, and a capture from a
// video scene, every sample of which must come from the frame the time rule
// gives for the moment the digitizer took it.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "digitize.h"
#include "emulator/machine.h"
#include "emulator/scene.h"
#include "media/media_scene.h"
#include "media/support/ffmpeg_files.h"
#include "platform/machine_binding.h"
#include "support/full_frame_request.h"

namespace {

using testing_support::Bytes;
using testing_support::write_bytes;

TEST(MediaScene, TheHostOpensEverythingButPgmPpmFilesAndTheTestScene) {
  const std::string dir = testing_support::scratch_folder("media-names");
  write_bytes(dir + "gray.pgm", testing_support::pnm_file(1, 1, false, {7}));
  write_bytes(dir + "colour.ppm", testing_support::pnm_file(1, 1, true, {7, 8, 9}));
  write_bytes(dir + "plain.pgm", Bytes{'P', '2', ' ', '1', ' ', '1', ' ', '9', ' ', '3', '\n'});
  write_bytes(dir + "photo.png", Bytes{0x89, 'P', 'N', 'G'});
  write_bytes(dir + "empty", Bytes{});
  const std::pair<std::string, bool> cases[] = {
      {"", false},                // the test scene
      {dir + "gray.pgm", false},  // the machine reads PGM and PPM itself
      {dir + "colour.ppm", false},
      {dir + "missing.png", false},  // and says the file cannot be opened
      {dir + "plain.pgm", true},     // not a binary PGM: perhaps FFmpeg reads it
      {dir + "photo.png", true},
      {dir + "empty", true},
      {"v4l2:/dev/video0", true},  // a camera, whether it is there or not
  };
  for (const auto& [name, media] : cases) EXPECT_EQ(host::names_media_scene(name), media) << name;
}

#ifndef TRISNAP_HAVE_FFMPEG

TEST(MediaScene, WithoutFfmpegAPictureOrCameraNamesWhatIsMissing) {
  const std::pair<std::string, std::string> cases[] = {
      {"photo.png",
       "scene file photo.png: not a PGM or PPM image; other pictures and videos need "
       "FFmpeg's libraries, which this build lacks"},
      {"v4l2:/dev/video0",
       "camera /dev/video0: cameras need FFmpeg's libraries, which this build lacks"},
  };
  for (const auto& [name, message] : cases) {
    std::string error;
    EXPECT_EQ(host::open_media_scene(name, error), nullptr) << name;
    EXPECT_EQ(error, message);
  }
}

#else

// Passes every sample on and keeps what was asked, when, and the answer.
class RecordingScene final : public emulator::Scene {
 public:
  struct Request {
    int x, y;
    std::uint64_t t_ns;
    std::uint8_t sample;
  };
  explicit RecordingScene(std::unique_ptr<emulator::Scene> inner) : inner_(std::move(inner)) {}
  std::uint8_t sample(int x, int y, std::uint64_t t_ns) const override {
    const std::uint8_t s = inner_->sample(x, y, t_ns);
    requests_.push_back({x, y, t_ns, s});
    return s;
  }
  bool moving() const override { return inner_->moving(); }
  const std::vector<Request>& requests() const { return requests_; }

 private:
  std::unique_ptr<emulator::Scene> inner_;
  mutable std::vector<Request> requests_;
};

// Frame i of the video: a bright bar 5 source columns wide at column 6 i of
// 80 x 60, on a dark ground; 10 frames per second, 12 frames.
Bytes bar_frame(int i) {
  Bytes r(80 * 60, 30);
  for (int y = 0; y < 60; ++y)
    for (int x = 6 * i; x < 6 * i + 5; ++x) r[static_cast<std::size_t>(y * 80 + x)] = 220;
  return r;
}

TEST(MediaScene, AVideoCaptureTakesEachSampleFromTheFrameOfItsMoment) {
  if (!testing_support::ffmpeg_tool_present()) GTEST_SKIP() << "the ffmpeg tool is not installed";
  const std::string dir = testing_support::scratch_folder("media-capture");
  constexpr int frames = 12;
  constexpr std::uint64_t frame_ns = 100'000'000;
  Bytes raw;
  std::vector<Bytes> want;
  for (int i = 0; i < frames; ++i) {
    const Bytes f = bar_frame(i);
    raw.insert(raw.end(), f.begin(), f.end());
    want.push_back(testing_support::scene_samples(testing_support::pnm_file(80, 60, false, f)));
  }
  write_bytes(dir + "bar.raw", raw);
  ASSERT_TRUE(testing_support::run_ffmpeg("-f rawvideo -pix_fmt gray -s 80x60 -r 10 -i " + dir +
                                          "bar.raw -c:v ffv1 " + dir + "bar.mkv"));
  std::string error;
  std::unique_ptr<emulator::Scene> video = host::open_media_scene(dir + "bar.mkv", error);
  ASSERT_NE(video, nullptr) << error;
  EXPECT_TRUE(video->moving());
  auto recording = std::make_unique<RecordingScene>(std::move(video));
  const RecordingScene& log = *recording;
  emulator::Machine machine(emulator::MachineConfig{}, std::move(recording));
  platform::MachineBinding binding(machine);

  // The 640x480 interlaced capture, 3 s into the run.
  machine.clock().advance_ns(3'000'000'000);
  std::vector<std::uint8_t> picture(640 * 480);
  IMAGEREQ req = testing_support::full_frame_request(picture.data());
  INITIALIZEDIGITIZER(&req);
  ASSERT_EQ(GETPICTURE(), 255);

  // Every sample asked for is the sample of the frame shown at its moment:
  // frame (t / 100 ms) mod 12, the video looping every 1.2 s.
  std::map<std::pair<int, int>, std::uint8_t> taken;
  int wrong = 0;
  std::uint64_t first = ~std::uint64_t{0}, last = 0;
  for (const RecordingScene::Request& r : log.requests()) {
    const auto frame = static_cast<std::size_t>(r.t_ns / frame_ns % frames);
    const std::uint8_t expected = want[frame][static_cast<std::size_t>(r.y * 640 + r.x)];
    if (r.sample != expected && ++wrong <= 5)
      ADD_FAILURE() << "(" << r.x << ", " << r.y << ") at " << r.t_ns << " ns: " << int(r.sample)
                    << ", frame " << frame << " has " << int(expected);
    taken[{r.x, r.y}] = r.sample;
    first = std::min(first, r.t_ns);
    last = std::max(last, r.t_ns);
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(last - first, 20'000'000'000ull) << "the capture spans over 20 s of video";
  // And the picture holds those samples, column by column.
  ASSERT_EQ(taken.size(), picture.size());
  int misplaced = 0;
  for (int x = 0; x < 640; ++x)
    for (int y = 0; y < 480; ++y)
      if (picture[static_cast<std::size_t>(x * 480 + y)] != taken[{x, y}]) ++misplaced;
  EXPECT_EQ(misplaced, 0);
  // The bar moves: the picture's top row is bright in some columns only,
  // and not in one block.
  int bright = 0, edges = 0;
  for (int x = 0; x < 640; ++x) {
    const bool b = picture[static_cast<std::size_t>(x * 480)] > 40;
    bright += b;
    if (x > 0 && b != (picture[static_cast<std::size_t>((x - 1) * 480)] > 40)) ++edges;
  }
  EXPECT_GT(bright, 0);
  EXPECT_LT(bright, 640);
  EXPECT_GT(edges, 4);
}

#endif  // TRISNAP_HAVE_FFMPEG

}  // namespace
