// Pictures and videos decoded through FFmpeg's libraries, made at test time
// by the ffmpeg tool from patterns whose samples are known: lossless formats
// give exactly the samples of the PGM/PPM of the same pixels, lossy ones
// come close, video frames come with their presentation times.
#ifdef TRISNAP_HAVE_FFMPEG

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "media/camera_feed.h"
#include "media/frame_converter.h"
#include "media/media_reader_ffmpeg.h"
#include "media/support/ffmpeg_files.h"
#include "media/video_playback.h"
#include "support/scheduler_account.h"

namespace {

using host::FrameReader;
using host::MediaReader;
using testing_support::Bytes;
using testing_support::pnm_file;
using testing_support::run_ffmpeg;
using testing_support::scene_samples;
using testing_support::write_bytes;

constexpr std::uint64_t ms = 1'000'000;

class MediaReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::ffmpeg_tool_present()) GTEST_SKIP() << "the ffmpeg tool is not installed";
    dir_ = testing_support::scratch_folder("media-reader");
  }
  void TearDown() override {
    if (!dir_.empty()) std::filesystem::remove_all(dir_);
  }
  std::string dir_;
};

// A colour pattern: every component level occurs, neighbours differ.
Bytes colour_raster(std::uint32_t w, std::uint32_t h) {
  Bytes r;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (std::uint32_t c = 0; c < 3; ++c)
        r.push_back(static_cast<std::uint8_t>(x * 7 + y * 13 + c * 85 + x * y));
  return r;
}

Bytes gray_raster(std::uint32_t w, std::uint32_t h) {
  Bytes r;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      r.push_back(static_cast<std::uint8_t>(x * 5 + y * 3 + (x ^ y)));
  return r;
}

// A smooth colour picture, the kind lossy coding keeps well.
Bytes smooth_raster(std::uint32_t w, std::uint32_t h) {
  Bytes r;
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      r.push_back(static_cast<std::uint8_t>(x * 255 / w));
      r.push_back(static_cast<std::uint8_t>(y * 255 / h));
      r.push_back(static_cast<std::uint8_t>(128 + (x + y) % 64));
    }
  return r;
}

// Frame i of the moving bar video: a bright bar 5 columns wide at column 6 i
// on a dark ground, 80 x 60 gray.
Bytes bar_frame(int i) {
  Bytes r(80 * 60, 40);
  for (int y = 0; y < 60; ++y)
    for (int x = 6 * i; x < 6 * i + 5 && x < 80; ++x) r[static_cast<std::size_t>(y * 80 + x)] = 230;
  return r;
}
constexpr int bar_frames = 12;

std::string write_bar_frames(const std::string& dir) {
  Bytes raw;
  for (int i = 0; i < bar_frames; ++i) {
    const Bytes f = bar_frame(i);
    raw.insert(raw.end(), f.begin(), f.end());
  }
  write_bytes(dir + "bar.raw", raw);
  return "-f rawvideo -pix_fmt gray -s 80x60 -r 10 -i " + dir + "bar.raw";
}

// The largest sample difference, and the mean one.
std::pair<int, double> difference(const Bytes& a, const Bytes& b) {
  int most = 0;
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const int d = std::abs(int(a[i]) - int(b[i]));
    most = std::max(most, d);
    sum += d;
  }
  return {most, sum / static_cast<double>(a.size())};
}

std::unique_ptr<MediaReader> open_ok(const std::string& path) {
  std::string error;
  std::unique_ptr<MediaReader> reader = MediaReader::open(path, "", error);
  EXPECT_NE(reader, nullptr) << path << ": " << error;
  return reader;
}

TEST_F(MediaReaderTest, LosslessPicturesGiveExactlyThePgmOrPpmSamples) {
  Bytes deep = {'P', '6', ' ', '3', '3', ' ', '2', '1', ' ', '6', '5', '5', '3', '5', '\n'};
  for (std::uint32_t i = 0; i < 33 * 21 * 3; ++i) {
    const std::uint32_t v = (i * 2654435761u) >> 16;
    deep.push_back(static_cast<std::uint8_t>(v >> 8));
    deep.push_back(static_cast<std::uint8_t>(v));
  }
  struct Case {
    const char* name;
    Bytes pnm;
    const char* encoded;  // file name: the extension chooses the format
  };
  const Case cases[] = {
      {"gray PNG", pnm_file(97, 61, false, gray_raster(97, 61)), "gray.png"},
      {"colour PNG", pnm_file(97, 61, true, colour_raster(97, 61)), "colour.png"},
      {"16-bit colour PNG", deep, "deep.png"},
      {"large colour PNG", pnm_file(1280, 720, true, colour_raster(1280, 720)), "large.png"},
      {"BMP", pnm_file(97, 61, true, colour_raster(97, 61)), "colour.bmp"},
      {"TIFF", pnm_file(97, 61, true, colour_raster(97, 61)), "colour.tiff"},
      {"gray GIF", pnm_file(97, 61, false, gray_raster(97, 61)), "gray.gif"},
  };
  for (const Case& c : cases) {
    const std::string source = dir_ + c.encoded + ".pnm";
    write_bytes(source, c.pnm);
    ASSERT_TRUE(run_ffmpeg("-i " + source + " " + dir_ + c.encoded)) << c.name;
    std::unique_ptr<MediaReader> reader = open_ok(dir_ + c.encoded);
    if (!reader) continue;
    Bytes samples(host::FrameConverter::frame_samples);
    std::uint64_t time = 99;
    std::string error;
    ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame)
        << c.name << error;
    EXPECT_EQ(time, 0u) << c.name;
    EXPECT_TRUE(samples == scene_samples(c.pnm)) << c.name << ": samples differ";
    EXPECT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::end) << c.name;
  }
}

TEST_F(MediaReaderTest, LossyPicturesComeCloseToThePgmOrPpmSamples) {
  const Bytes pnm = pnm_file(320, 240, true, smooth_raster(320, 240));
  write_bytes(dir_ + "smooth.ppm", pnm);
  ASSERT_TRUE(run_ffmpeg("-i " + dir_ + "smooth.ppm -q:v 2 " + dir_ + "smooth.jpg"));
  std::unique_ptr<MediaReader> reader = open_ok(dir_ + "smooth.jpg");
  ASSERT_NE(reader, nullptr);
  Bytes samples(host::FrameConverter::frame_samples);
  std::uint64_t time = 0;
  std::string error;
  ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame) << error;
  const auto [most, mean] = difference(samples, scene_samples(pnm));
  EXPECT_LE(most, 2);
  EXPECT_LE(mean, 0.5);
}

TEST_F(MediaReaderTest, YCbCrFramesGiveTheSamplesOfTheirLumaWhateverTheirChroma) {
  // Luma values of every level, chroma far from neutral: the samples are
  // those of the PGM of the luma above black, maxval white - black (16 to
  // 235 in the video range, 64 to 940 for 10 bits, 0 to 255 in the full
  // range, as a JPEG-range format or a full-range tag says).
  constexpr std::uint32_t w = 96, h = 72;
  struct Case {
    const char* name;
    const char* raw_format;  // the ffmpeg tool's rawvideo pixel format
    const char* encode;      // its options making the file, lossless
    const char* file;
    bool deep;
    std::uint32_t black, white;
  };
  const Case cases[] = {
      {"4:2:0 video range", "yuv420p", "-c:v rawvideo", "video.nut", false, 16, 235},
      {"4:2:0 JPEG range, lossless JPEG", "yuvj420p", "-c:v ljpeg -strict -1", "jpeg.avi", false, 0,
       255},
      {"4:2:0 tagged full range", "yuv420p", "-c:v ffv1 -color_range pc", "full.mkv", false, 0,
       255},
      {"4:2:2 packed", "yuyv422", "-c:v rawvideo", "packed.nut", false, 16, 235},
      {"4:2:0 10-bit", "yuv420p10le", "-c:v ffv1", "deep.mkv", true, 64, 940},
  };
  for (const Case& c : cases) {
    const std::uint32_t top = c.deep ? 1023 : 255;
    auto luma = [&](std::uint32_t x, std::uint32_t y) {
      return (x * 11 + y * 37 + x * y) % (top + 1);
    };
    auto chroma = [&](std::uint32_t x, std::uint32_t y) { return (x * 97 + y * 5) % (top + 1); };
    Bytes raw;
    auto put = [&](std::uint32_t v) {
      raw.push_back(static_cast<std::uint8_t>(v));
      if (c.deep) raw.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    if (std::string(c.raw_format) == "yuyv422") {
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; x += 2) {
          put(luma(x, y));
          put(chroma(x, y));
          put(luma(x + 1, y));
          put(top - chroma(x, y));
        }
    } else {
      for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) put(luma(x, y));
      for (std::uint32_t plane = 0; plane < 2; ++plane)
        for (std::uint32_t y = 0; y < h / 2; ++y)
          for (std::uint32_t x = 0; x < w / 2; ++x)
            put(plane == 0 ? chroma(x, y) : top - chroma(x, y));
    }
    write_bytes(dir_ + c.file + ".raw", raw);
    ASSERT_TRUE(run_ffmpeg("-f rawvideo -pix_fmt " + std::string(c.raw_format) + " -s " +
                           std::to_string(w) + "x" + std::to_string(h) + " -i " + dir_ + c.file +
                           ".raw " + c.encode + " -pix_fmt " + c.raw_format + " " + dir_ + c.file))
        << c.name;
    const std::uint32_t span = c.white - c.black;
    const std::string header =
        "P5 " + std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(span) + "\n";
    Bytes pgm(header.begin(), header.end());
    for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
        const std::uint32_t v = luma(x, y);
        const std::uint32_t level = std::min(v > c.black ? v - c.black : 0, span);
        if (span > 255) pgm.push_back(static_cast<std::uint8_t>(level >> 8));
        pgm.push_back(static_cast<std::uint8_t>(level));
      }
    std::unique_ptr<MediaReader> reader = open_ok(dir_ + c.file);
    if (!reader) continue;
    Bytes samples(host::FrameConverter::frame_samples);
    std::uint64_t time = 0;
    std::string error;
    ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame)
        << c.name << ": " << error;
    EXPECT_TRUE(samples == scene_samples(pgm)) << c.name << ": samples differ";
  }
}

TEST_F(MediaReaderTest, VideoFramesComeInOrderWithTheirTimesAndAgainAfterRewind) {
  const std::string frames = write_bar_frames(dir_);
  struct Case {
    const char* name;
    const char* file;
    const char* codec;
    int most;  // largest sample difference allowed
  };
  const Case cases[] = {
      {"FFV1 in Matroska", "bar.mkv", "-c:v ffv1", 0},
      {"MPEG-4 in MP4", "bar.mp4", "-c:v mpeg4 -q:v 2", 4},
      // frames reordered: the file starts with a decoding time before the
      // first presentation time
      {"MPEG-4 with B-frames in MP4", "bar-b.mp4", "-c:v mpeg4 -q:v 2 -bf 2", 4},
      {"H.264 with B-frames in MP4", "bar.264.mp4", "-c:v libx264 -qp 0 -bf 2 -pix_fmt yuv420p", 1},
      {"VP9 in WebM", "bar.webm", "-c:v libvpx-vp9 -lossless 1 -pix_fmt yuv420p", 1},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run_ffmpeg(frames + " " + c.codec + " " + dir_ + c.file)) << c.name;
    std::unique_ptr<MediaReader> reader = open_ok(dir_ + c.file);
    if (!reader) continue;
    EXPECT_EQ(reader->frame_interval_ns(), 100 * ms) << c.name;
    Bytes samples(host::FrameConverter::frame_samples);
    std::string error;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < bar_frames; ++i) {
        std::uint64_t time = 0;
        ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame)
            << c.name << " frame " << i << ": " << error;
        EXPECT_EQ(time, static_cast<std::uint64_t>(i) * 100 * ms) << c.name << " frame " << i;
        EXPECT_LE(difference(samples, scene_samples(pnm_file(80, 60, false, bar_frame(i)))).first,
                  c.most)
            << c.name << " frame " << i;
      }
      std::uint64_t time = 0;
      EXPECT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::end) << c.name;
      ASSERT_TRUE(reader->rewind(error)) << c.name << ": " << error;
    }
  }
}

// 30 s at 10 frames per second, a key frame every 25 frames and B-frames
// between: frame i shows the bits of i as bright bands, 80 x 60 gray, band
// b (frame columns 64 b to 64 b + 63) bit b.
constexpr int count_frames = 300;

bool write_count_video(const std::string& dir) {
  Bytes raw;
  for (int i = 0; i < count_frames; ++i)
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 80; ++x) raw.push_back((i >> (x / 8)) & 1 ? 220 : 30);
  write_bytes(dir + "count.raw", raw);
  return run_ffmpeg("-f rawvideo -pix_fmt gray -s 80x60 -r 10 -i " + dir +
                    "count.raw -c:v mpeg4 -q:v 2 -g 25 -bf 2 " + dir + "count.mp4");
}

// The frame number the bands of a frame of the count video show.
int count_shown(const std::uint8_t* samples) {
  int n = 0;
  for (int bit = 0; bit < 9; ++bit)
    if (samples[64 * bit + 32] > 40) n |= 1 << bit;
  return n;
}

TEST_F(MediaReaderTest, SeekGivesTheFrameShownAtTheMomentWhereverTheReaderIs) {
  ASSERT_TRUE(write_count_video(dir_));
  struct Case {
    int taken;  // frames read before the seek
    std::uint64_t t_ns;
    int frame;  // read next
  };
  const Case cases[] = {
      {0, 12'345 * ms, 123},    // from a key frame
      {102, 10'550 * ms, 105},  // on from where it is: the key frame is behind
      {5, 450 * ms, 4},         // the frame last read, again
      {130, 12'700 * ms, 127},  // back
      {3, 99'000 * ms, 299},    // past the end: the last frame
      {count_frames, 35'000 * ms, 299},
  };
  for (const Case& c : cases) {
    std::unique_ptr<MediaReader> reader = open_ok(dir_ + "count.mp4");
    ASSERT_NE(reader, nullptr);
    Bytes samples(host::FrameConverter::frame_samples);
    std::uint64_t time = 0;
    std::string error;
    for (int i = 0; i < c.taken; ++i)
      ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame) << i;
    ASSERT_TRUE(reader->seek(c.t_ns)) << c.t_ns;
    for (int frame = c.frame; frame <= c.frame + 1; ++frame) {
      if (frame == count_frames) {
        EXPECT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::end);
        break;
      }
      ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame) << c.t_ns;
      EXPECT_EQ(time, static_cast<std::uint64_t>(frame) * 100 * ms) << c.t_ns;
      EXPECT_EQ(count_shown(samples.data()), frame) << c.t_ns;
    }
  }
}

TEST_F(MediaReaderTest, AFarMomentIsDecodedFromTheKeyFrameBeforeItAndGivesTheSameFrame) {
  ASSERT_TRUE(write_count_video(dir_));
  constexpr int frames = count_frames;
  struct Moment {
    std::uint64_t t_ns;
    int frame;               // of the file
    std::uint64_t start_ns;  // on the run's time line
  };
  const Moment moments[] = {
      {12'345 * ms, 123, 12'300 * ms},   {21'050 * ms, 210, 21'000 * ms},
      {21'350 * ms, 213, 21'300 * ms},    // near: decoded on
      {47'450 * ms, 174, 47'400 * ms},    // in the second pass
      {119'999 * ms, 299, 119'900 * ms},  // the fourth pass's last frame
      {120'000 * ms, 0, 120'000 * ms},
  };
  // What reading every frame in turn gives for those frames.
  std::vector<Bytes> want(frames);
  {
    std::unique_ptr<MediaReader> reader = open_ok(dir_ + "count.mp4");
    ASSERT_NE(reader, nullptr);
    Bytes samples(host::FrameConverter::frame_samples);
    std::string error;
    for (int i = 0; i < frames; ++i) {
      std::uint64_t time = 0;
      ASSERT_EQ(reader->next(samples.data(), time, error), FrameReader::Status::frame) << i;
      ASSERT_EQ(time, static_cast<std::uint64_t>(i) * 100 * ms);
      for (const Moment& m : moments)
        if (m.frame == i) want[static_cast<std::size_t>(i)] = samples;
    }
  }
  std::unique_ptr<MediaReader> reader = open_ok(dir_ + "count.mp4");
  ASSERT_NE(reader, nullptr);
  const MediaReader& counts = *reader;
  host::VideoPlayback playback(std::move(reader));
  for (const Moment& m : moments) {
    const std::uint8_t* shown = playback.frame_at(m.t_ns);
    const Bytes& expected = want[static_cast<std::size_t>(m.frame)];
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), shown)) << "at " << m.t_ns;
    EXPECT_EQ(playback.current_start_ns(), m.start_ns) << "at " << m.t_ns;
    EXPECT_EQ(count_shown(shown), m.frame) << "at " << m.t_ns;
  }
  EXPECT_GE(counts.key_frame_seeks(), 3u);
  // From a key frame to each moment, and the ring filled after it: far fewer
  // than the 1,100 frames played through.
  EXPECT_LT(counts.frames_decoded(), 250u);
}

TEST_F(MediaReaderTest, InputsThatAreNoPictureAreRefusedWithAReason) {
  write_bytes(dir_ + "text.txt", Bytes{'h', 'e', 'l', 'l', 'o', '\n'});
  ASSERT_TRUE(run_ffmpeg("-f lavfi -i sine=d=0.2 " + dir_ + "tone.wav"));
  struct Case {
    const char* what;
    std::string url;
    const char* device_format;
    const char* message;
  };
  const Case cases[] = {
      {"missing file", dir_ + "missing.png", "", "cannot be opened (No such file or directory)"},
      {"a folder", dir_, "", "not a picture or video that can be decoded"},
      {"text", dir_ + "text.txt", "", "not a picture or video that can be decoded"},
      {"sound only", dir_ + "tone.wav", "", "has no video stream"},
      {"camera that is not there", "/dev/no-such-video", "v4l2",
       MediaReader::devices_supported() ? "cannot be opened (No such file or directory)"
                                        : "no input device format \"v4l2\" in this build"},
      {"unknown device format", "/dev/null", "no-such-format",
       "no input device format \"no-such-format\" in this build"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(MediaReader::open(c.url, c.device_format, error), nullptr) << c.what;
    EXPECT_EQ(error, c.message) << c.what;
  }
}

TEST_F(MediaReaderTest, AVideoReadAsACameraFillsTheLatestFrameSlotInRealTime) {
  // The bar video at 10 frames per second, read by the camera's reader
  // thread paced to its times: the newest frame is there at once, frames
  // follow the wall clock, and the whole video takes its 1.1 s.
  ASSERT_TRUE(run_ffmpeg(write_bar_frames(dir_) + " -c:v ffv1 " + dir_ + "camera.mkv"));
  std::string error;
  std::unique_ptr<MediaReader> reader = open_ok(dir_ + "camera.mkv");
  ASSERT_NE(reader, nullptr);
  std::vector<Bytes> want;
  for (int i = 0; i < bar_frames; ++i)
    want.push_back(scene_samples(pnm_file(80, 60, false, bar_frame(i))));
  // The frame a sample array shows: the bar's position tells it.
  auto frame_number = [&](const std::uint8_t* samples) {
    for (int i = 0; i < bar_frames; ++i)
      if (std::equal(want[static_cast<std::size_t>(i)].begin(),
                     want[static_cast<std::size_t>(i)].end(), samples))
        return i;
    return -1;
  };

  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  auto since_start_ms = [&start](Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(t - start).count();
  };
  const std::vector<long> threads_before = testing_support::process_threads();
  std::unique_ptr<host::CameraFeed> feed =
      host::CameraFeed::start(std::move(reader), host::CameraFeed::Pacing::timestamps, error);
  ASSERT_NE(feed, nullptr) << error;
  // The feed's clock starts after start() returns at the latest.
  const double started_ms = since_start_ms(Clock::now());
  // The threads the feed started, whose waits for a processor are the
  // scheduler's doing, not the feed's.
  const std::vector<long> feed_threads =
      testing_support::new_threads(threads_before, testing_support::process_threads());

  // Each look at the slot: the frame it held, the frames published before
  // it, the times just before and after the read, and how long the feed's
  // threads had waited for a processor by then. A read counts as slow
  // only when this thread was not pushed off the processor meanwhile (a
  // wait for the feed would be a switch it made itself).
  struct Look {
    int frame;
    std::uint64_t published;
    double from_ms, at_ms;
    double feed_queued_ms;
  };
  std::vector<Look> looks;
  double slowest_read_ms = 0;
  auto switches = [] {
    struct rusage usage {};
    getrusage(RUSAGE_THREAD, &usage);
    return std::pair{usage.ru_nvcsw, usage.ru_nivcsw};
  };
  for (;;) {
    const auto [waited_before, preempted_before] = switches();
    const double feed_queued_ms = testing_support::queued_ms(feed_threads);
    const std::uint64_t published = feed->frames_read();
    const auto before = Clock::now();
    const std::uint8_t* latest = feed->latest();
    const auto after = Clock::now();
    const auto [waited_after, preempted_after] = switches();
    const double read_ms = std::chrono::duration<double, std::milli>(after - before).count();
    if (waited_after != waited_before || preempted_after == preempted_before)
      slowest_read_ms = std::max(slowest_read_ms, read_ms);
    const int n = frame_number(latest);
    looks.push_back({n, published, since_start_ms(before), since_start_ms(after), feed_queued_ms});
    if ((feed->stopped() && n == bar_frames - 1) || looks.back().at_ms > 10'000) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  const double took_ms = since_start_ms(Clock::now());

  // Frame j is in the slot from its time j * 100 ms on the feed's clock
  // until the next one's, and the slot always holds the newest frame. A
  // frame never seen counts against the feed unless it went by while this
  // thread, not scheduled, did not look at the slot for a frame's time or
  // more (the look before that gap held an earlier frame, the one after a
  // later frame) and either the gap spans the frame's whole time or the
  // feed's thread, starved as well, published it late (its time had surely
  // come at the look before the gap); or unless the feed's threads waited
  // for a processor for half a frame's time or more between the last look
  // before the frame ahead of it was due and the look that found it gone,
  // so that it was published late and at once replaced.
  auto long_gap = [](const Look& before_gap, const Look& after_gap) {
    return after_gap.from_ms - before_gap.at_ms >= 100.0;
  };
  auto looked_away = [&](int j, const Look& before_gap, const Look& after_gap) {
    return std::max(0.0, before_gap.at_ms - j * 100.0) <=
           std::min(started_ms, after_gap.from_ms - (j + 1) * 100.0);
  };
  const Look begun{0, 1, started_ms, started_ms, 0.0};
  auto feed_kept_waiting = [&](int j, const Look& after_gap) {
    const Look* since = &begun;
    for (const Look& l : looks) {
      if (l.from_ms > started_ms + (j - 1) * 100.0) break;
      since = &l;
    }
    return after_gap.feed_queued_ms - since->feed_queued_ms >= 50.0;
  };
  auto came_late = [&](int j, const Look& before_gap, const Look& after_gap) {
    return (long_gap(before_gap, after_gap) && before_gap.from_ms >= started_ms + j * 100.0) ||
           feed_kept_waiting(j, after_gap);
  };
  std::vector<int> seen, missed, unseen_in_gaps, late;
  int unknown = 0, early = 0, stale = 0;
  // The last look that held a whole frame; to begin with, the first frame
  // is in the slot when start() returns.
  const Look* last = &begun;
  for (const Look& look : looks) {
    if (look.frame < 0) {
      ++unknown;
      continue;
    }
    if (look.frame > 0 && look.at_ms < look.frame * 100.0 - 5) ++early;
    if (static_cast<std::uint64_t>(look.frame) + 1 < look.published) ++stale;
    if (seen.empty() || seen.back() != look.frame) {
      for (int j = seen.empty() ? 0 : seen.back() + 1; j < look.frame; ++j)
        (looked_away(j, *last, look) ? unseen_in_gaps
         : came_late(j, *last, look) ? late
                                     : missed)
            .push_back(j);
      seen.push_back(look.frame);
    }
    last = &look;
  }
  std::vector<int> every;
  for (int i = 0; i < bar_frames; ++i)
    if (std::find(unseen_in_gaps.begin(), unseen_in_gaps.end(), i) == unseen_in_gaps.end() &&
        std::find(late.begin(), late.end(), i) == late.end())
      every.push_back(i);
  EXPECT_EQ(seen, every) << "each frame seen, in order; gone by while the slot was watched: "
                         << testing::PrintToString(missed) << ", while this thread was away: "
                         << testing::PrintToString(unseen_in_gaps)
                         << ", published late: " << testing::PrintToString(late);
  EXPECT_EQ(stale, 0) << "the slot holds the newest frame published";
  EXPECT_EQ(feed->frames_read(), static_cast<std::uint64_t>(bar_frames)) << "every frame published";
  EXPECT_EQ(unknown, 0) << "never a frame that was not decoded whole";
  EXPECT_EQ(early, 0) << "no frame before its time";
  EXPECT_GE(took_ms, 1100 - 5);
  EXPECT_LT(slowest_read_ms, 1.0) << "the emulation never waits for the camera";
}

// The largest of the packets of a file's video stream numbered `first` to
// `last` in file order: where its bytes are and its presentation time, as
// the demuxer gives them.
struct PacketPlace {
  std::int64_t pos = -1;
  int size = 0;
  std::uint64_t time_ns = 0;
};

PacketPlace video_packet(const std::string& path, int first, int last) {
  PacketPlace place;
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return place;
  const int stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  AVPacket* packet = av_packet_alloc();
  for (int seen = 0; stream >= 0 && seen <= last && av_read_frame(format, packet) == 0;) {
    if (packet->stream_index == stream && seen++ >= first && packet->size > place.size) {
      place.pos = packet->pos;
      place.size = packet->size;
      place.time_ns = static_cast<std::uint64_t>(av_rescale_q(
          packet->pts, format->streams[stream]->time_base, AVRational{1, 1'000'000'000}));
    }
    av_packet_unref(packet);
  }
  av_packet_free(&packet);
  avformat_close_input(&format);
  return place;
}

TEST_F(MediaReaderTest, DamageComesWithTheFrameAfterItAndAFileCutShortSaysSoAtItsEnd) {
  // 4 s at 25 frames per second; the largest packet about 2 s in is
  // damaged in its middle, or the file is cut there.
  const std::string source = "-f lavfi -i testsrc=size=320x240:rate=25:duration=4 ";
  struct Case {
    const char* name;
    const char* file;
    const char* codec;
  };
  const Case cases[] = {
      {"H.264 in Matroska", "video.mkv", "-c:v libx264 -threads 1 -pix_fmt yuv420p"},
      {"MJPEG in AVI", "video.avi", "-c:v mjpeg -q:v 3"},
  };
  constexpr std::uint64_t frame_ns = 40 * ms;
  for (const Case& c : cases) {
    const std::string sound = dir_ + c.file;
    ASSERT_TRUE(run_ffmpeg(source + c.codec + " " + sound)) << c.name;
    const PacketPlace place = video_packet(sound, 45, 55);
    ASSERT_GT(place.pos, 0) << c.name;
    ASSERT_GT(place.size, 128) << c.name;
    Bytes bytes;
    {
      std::FILE* f = std::fopen(sound.c_str(), "rb");
      ASSERT_NE(f, nullptr);
      for (int b; (b = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(b));
      std::fclose(f);
    }
    const auto middle = static_cast<std::size_t>(place.pos + place.size / 2);
    Bytes damaged = bytes;
    for (std::size_t i = middle; i < middle + 32; ++i) damaged[i] ^= 0x5A;
    write_bytes(dir_ + "damaged-" + c.file, damaged);
    write_bytes(dir_ + "cut-" + c.file, Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(middle)));

    struct Read {
      std::vector<std::uint64_t> damage;  // each damage_ns() told
      std::uint64_t last_ns = 0;          // the last frame's time
      bool cut = false;
    };
    auto read_all = [&](const std::string& path) {
      Read r;
      std::unique_ptr<MediaReader> reader = open_ok(path);
      if (!reader) return r;
      std::unique_ptr<FrameReader::Picture> picture = reader->make_picture();
      std::uint64_t time = 0;
      std::string error;
      while (reader->take(*picture, time, error) == FrameReader::Status::frame) {
        if (const std::optional<std::uint64_t> d = reader->damage_ns()) r.damage.push_back(*d);
        r.last_ns = time;
      }
      r.cut = reader->cut_short();
      return r;
    };
    const Read whole = read_all(sound);
    EXPECT_TRUE(whole.damage.empty()) << c.name << ": damage at " << whole.damage[0];
    EXPECT_FALSE(whole.cut) << c.name;
    EXPECT_EQ(whole.last_ns, 99 * frame_ns) << c.name;

    const Read hurt = read_all(dir_ + "damaged-" + c.file);
    ASSERT_FALSE(hurt.damage.empty()) << c.name;
    EXPECT_EQ(hurt.damage[0], place.time_ns) << c.name;
    EXPECT_FALSE(hurt.cut) << c.name;
    EXPECT_EQ(hurt.last_ns, 99 * frame_ns) << c.name;

    // The frames before the cut packet, or about those: the damage the cut
    // does is the cut.
    const Read cut = read_all(dir_ + "cut-" + c.file);
    EXPECT_TRUE(cut.damage.empty()) << c.name << ": damage at " << cut.damage[0];
    EXPECT_TRUE(cut.cut) << c.name;
    EXPECT_NEAR(static_cast<double>(cut.last_ns), static_cast<double>(place.time_ns),
                static_cast<double>(4 * frame_ns))
        << c.name;
  }
}

TEST_F(MediaReaderTest, FramesAfterAMoveToAKeyFrameAreNoDamage) {
  // Open groups of pictures: after a move to a key frame the frames before
  // it in time lack their references, and the decoder complains.
  ASSERT_TRUE(run_ffmpeg("-f lavfi -i testsrc=size=320x240:rate=25:duration=20 -c:v libx264 "
                         "-threads 1 -pix_fmt yuv420p -x264-params open-gop=1:keyint=50 " +
                         dir_ + "open.mkv"));
  std::unique_ptr<MediaReader> reader = open_ok(dir_ + "open.mkv");
  ASSERT_NE(reader, nullptr);
  std::unique_ptr<FrameReader::Picture> picture = reader->make_picture();
  std::string error;
  for (const std::uint64_t t_ns : {7'100 * ms, 3'300 * ms, 11'900 * ms, 15'050 * ms}) {
    ASSERT_TRUE(reader->seek(t_ns)) << t_ns;
    std::uint64_t time = 0;
    for (int i = 0; i < 60; ++i) {
      ASSERT_EQ(reader->take(*picture, time, error), FrameReader::Status::frame) << t_ns;
      EXPECT_EQ(reader->damage_ns(), std::nullopt) << "after a move to " << t_ns << ", at " << time;
    }
  }
}

}  // namespace

#endif  // TRISNAP_HAVE_FFMPEG
