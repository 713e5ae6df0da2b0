/*
 * Turns a scene name into the object the emulator samples pixels from. open_scene asks
 * names_media_scene who reads the name, then passes it to the machine's own loader or to
 * open_media_scene, which picks the camera or the file path by prefix. A file is classed by
 * decoding: one frame makes a still scene, two make a video. Each scene owns its frame source, and
 * failures travel back as a null scene with the reason in a string.
 */
#include "media/media_scene.h"

#include <cstdio>
#include <optional>
#include <utility>
#include <vector>

#include "emulator/machine.h"
#include "emulator/still_scene.h"
#include "media/camera_feed.h"
#include "media/frame_converter.h"
#include "media/media_module.h"
#include "media/media_readers.h"
#include "media/video_playback.h"

namespace host {

namespace {

constexpr const char* camera_prefix = "v4l2:";
constexpr const char* camera_format = "v4l2";

bool is_camera(const std::string& name) { return name.rfind(camera_prefix, 0) == 0; }

// Valid only after is_camera(name) has held, since it cuts the prefix's length without checking:
// "v4l2:/dev/video0" gives "/dev/video0".
std::string device_of(const std::string& name) {
  return name.substr(std::string(camera_prefix).size());
}

// Row by row from the top: x = 3, y = 2 gives 2 * width + 3. Callers check in_frame first, because
// a negative coordinate would wrap to a huge index.
std::size_t index_of(int x, int y) {
  return static_cast<std::size_t>(y) * emulator::Scene::width + static_cast<std::size_t>(x);
}

bool in_frame(int x, int y) {
  return x >= 0 && x < emulator::Scene::width && y >= 0 && y < emulator::Scene::height;
}

// A video file: the frame its presentation times give for the moment of
// each sample. Its notes name the file as given.
class VideoScene final : public emulator::Scene {
 public:
  VideoScene(std::string name, std::unique_ptr<VideoPlayback> playback)
      : name_(std::move(name)), playback_(std::move(playback)) {}
  // Sampling may move the playback on to a later frame although this method is const: the
  // unique_ptr does not pass its constness on. Points outside the frame read as 0, black.
  std::uint8_t sample(int x, int y, std::uint64_t t_ns) const override {
    return in_frame(x, y) ? playback_->sample(x, y, t_ns) : 0;
  }
  bool moving() const override { return true; }
  std::string take_note() override {
    // Taking the trouble clears it, so a note is given once and later calls return an empty string
    // until something else is met.
    const std::optional<VideoPlayback::Trouble> trouble = playback_->take_trouble();
    if (!trouble) return {};
    char at[32];
    // Rounded to a tenth of a second: 2,540,000,000 ns reads "2.5 s".
    std::snprintf(at, sizeof at, "%.1f s", static_cast<double>(trouble->at_ns) / 1e9);
    return "scene " + name_ +
           (trouble->kind == VideoPlayback::Trouble::Kind::damaged
                ? ": damaged at " + std::string(at) + "; playing on from the next good frame"
                : ": cut at " + std::string(at) + "; playing it again from its first frame");
  }

 private:
  std::string name_;
  std::unique_ptr<VideoPlayback> playback_;
};

// A camera: whatever frame it delivered last.
class CameraScene final : public emulator::Scene {
 public:
  explicit CameraScene(std::unique_ptr<CameraFeed> feed) : feed_(std::move(feed)) {}
  // The moment asked for is ignored, so two samples of one emulated instant can come from
  // different camera frames.
  std::uint8_t sample(int x, int y, std::uint64_t) const override {
    return in_frame(x, y) ? feed_->latest()[index_of(x, y)] : 0;
  }
  bool moving() const override { return true; }

 private:
  std::unique_ptr<CameraFeed> feed_;
};

std::unique_ptr<emulator::Scene> open_camera(const MediaReaders& readers, const std::string& device,
                                             std::string& error) {
  if (!readers.cameras) {
    error = "cameras need libavdevice, which this build lacks";
    return nullptr;
  }
  std::unique_ptr<FrameReader> reader = readers.open(device, camera_format, error);
  if (!reader) return nullptr;
  std::unique_ptr<CameraFeed> feed =
      CameraFeed::start(std::move(reader), CameraFeed::Pacing::as_delivered, error);
  if (!feed) return nullptr;
  return std::make_unique<CameraScene>(std::move(feed));
}

std::unique_ptr<emulator::Scene> open_file(const MediaReaders& readers, const std::string& path,
                                           std::string& error) {
  std::unique_ptr<FrameReader> reader = readers.open(path, "", error);
  if (!reader) return nullptr;
  // The first frame must decode; when there is no second one the file is a
  // still picture.
  std::vector<std::uint8_t> first(FrameConverter::frame_samples);
  std::vector<std::uint8_t> second(FrameConverter::frame_samples);
  std::uint64_t time = 0;
  const FrameReader::Status status = reader->next(first.data(), time, error);
  if (status != FrameReader::Status::frame) {
    // At the end of the input this text replaces whatever the reader left in error; after a
    // failure the reader's own message stands.
    if (status == FrameReader::Status::end) error = "not a picture or video that can be decoded";
    return nullptr;
  }
  // A second frame that fails to decode counts like a missing one: the first is kept as a still,
  // and the message is dropped so that error stays untouched on success.
  std::string ignored;
  if (reader->next(second.data(), time, ignored) != FrameReader::Status::frame)
    return std::make_unique<emulator::StillScene>(std::move(first));
  // The probe used up two frames. The reader must be back at its start before VideoPlayback takes
  // it, as its constructor starts a thread that reads at once.
  if (!reader->rewind(error)) return nullptr;
  return std::make_unique<VideoScene>(path, std::make_unique<VideoPlayback>(std::move(reader)));
}

}  // namespace

bool names_media_scene(const std::string& name) {
  if (is_camera(name)) return true;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  // A name that cannot be opened is not claimed here, so open_scene leaves it to the machine's own
  // loader.
  if (file == nullptr) return false;
  std::uint8_t start[2] = {};
  const std::size_t got = std::fread(start, 1, sizeof start, file);
  std::fclose(file);
  // Only the bytes actually read are judged, so a file shorter than two bytes is not taken to
  // contain the zeros of the buffer.
  return !emulator::StillScene::begins_image({start, got});
}

std::unique_ptr<emulator::Scene> open_media_scene(const std::string& name,
                                                  const MediaReaders* readers,
                                                  const std::string& missing, std::string& error) {
  std::unique_ptr<emulator::Scene> scene;
  std::string why;
  if (readers != nullptr)
    scene = is_camera(name) ? open_camera(*readers, device_of(name), why)
                            : open_file(*readers, name, why);
  else
    why = (is_camera(name) ? "cameras need "
                           : "not a PGM or PPM image; other pictures and videos need ") +
          missing;
  // The reason gets its subject here, as in "camera /dev/video0: cameras need libavdevice, which
  // this build lacks". On success error is not written.
  if (!scene)
    error = (is_camera(name) ? "camera " + device_of(name) : "scene file " + name) + ": " + why;
  return scene;
}

std::unique_ptr<emulator::Scene> open_scene(const std::string& name, std::string& error) {
  if (!names_media_scene(name)) return emulator::Machine::own_scene(name, error);
#ifdef TRISNAP_HAVE_FFMPEG
  std::string missing;
  const MediaReaders* readers = load_media_module(missing);
  return open_media_scene(name, readers, missing, error);
#else
  return open_media_scene(name, nullptr, build_lacks_media, error);
#endif
}

}  // namespace host
