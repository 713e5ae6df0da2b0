// Image, video and camera input through FFmpeg's libraries: libavformat
// opens a file (PNG, JPEG, BMP, GIF, TIFF, MP4, MKV, AVI ...) or, with an
// input device format such as "v4l2", a camera (libavdevice); libavcodec
// decodes its best video stream, with as many threads as the decoder can
// use, on a thread of its own a frame or two ahead of take(). FrameConverter
// makes the camera's samples by the scene rule from the luma plane of a
// Y'CbCr frame as the decoder left it, from a gray or R G B frame as it is,
// and from other frames after a picture's prepare() has libswscale turn them
// into plain gray or R G B pixels at the frame's own size. Scaling is the
// scene rule's, not the library's.
//
// seek() moves a file to the key frame before the moment asked for, unless
// decoding on from where it is is shorter; the frames before that moment
// are decoded but never made into pixels.
//
// Damage to a file is found by the decoder, on the decoding thread, and
// handed over with the first frame after it (damage_ns()); an input whose
// last packet was cut off, or that ends well before the length its container
// states, is cut (cut_short()). The libraries' own messages are never shown.
//
// Every message is one short line fit to follow the input's name.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "media/frame_reader.h"
#include "media/frame_route.h"
#include "media/media_decoder.h"

namespace host {

class MediaReader : public FrameReader {
 public:
  // Opens url as a file, or as a device when device_format names an input
  // device format; nothing and a message in error when it cannot be read as
  // a picture or video.
  static std::unique_ptr<MediaReader> open(const std::string& url, const std::string& device_format,
                                           std::string& error);
  ~MediaReader() override;

  std::unique_ptr<Picture> make_picture() override;
  Status take(Picture& picture, std::uint64_t& time_ns, std::string& error) override;
  // Moves a file back to its start, or opens the input again.
  bool rewind(std::string& error) override;
  bool seek(std::uint64_t time_ns) override;
  std::uint64_t frame_interval_ns() const override;
  std::optional<std::uint64_t> damage_ns() const override { return damage_ns_; }
  bool cut_short() const override { return cut_short_; }

  // Frames the decoder has delivered since the input was opened, and how
  // often the input was moved to a key frame.
  std::uint64_t frames_decoded() const { return frames_decoded_.load(); }
  std::uint64_t key_frame_seeks() const { return key_frame_seeks_; }

  // Whether this build can open input devices.
  static bool devices_supported();

 private:
  // A decoded frame waiting to be taken, or how the input ended.
  struct Ahead : DecodedFrame {
    bool full = false;  // decoded, not yet taken
  };
  static constexpr std::size_t ahead_frames = 2;

  explicit MediaReader(std::unique_ptr<MediaDecoder> decoder);
  // Starts the decoding thread on empty slots, or on where it stopped.
  void start_decoding();
  void resume_decoding();
  // Stops it; what it decoded ahead stays until drop_ahead().
  void stop_decoding();
  void drop_ahead();
  void decode_ahead();
  // The frame `k` places after the next one to take, once it is decoded.
  Ahead& wait_ahead(std::size_t k);
  // Hands the next slot back to the decoding thread.
  void release_next();
  // Whether a key frame lies after the frame last taken and at or before
  // time_ns, so that moving there is shorter than decoding on.
  bool key_frame_ahead(std::uint64_t time_ns) const;

  std::unique_ptr<MediaDecoder> decoder_;
  // frames decoded ahead, shared with the decoding thread under mutex_
  Ahead ahead_[ahead_frames];
  std::size_t next_in_ = 0;   // the slot the decoding thread fills next
  std::size_t next_out_ = 0;  // the slot take() takes next
  bool stop_ = false;
  bool ended_ = false;  // the decoding thread filled a slot with the input's end
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread decoding_;
  std::atomic<std::uint64_t> frames_decoded_{0};
  // the caller's side: how the input ended, once take() has seen it
  std::optional<Status> finished_;
  std::string finished_error_;
  std::optional<std::uint64_t> skip_to_ns_;  // frames before it are passed over
  std::optional<std::int64_t> last_taken_;   // time stamp of the frame last taken
  std::optional<std::uint64_t> damage_ns_;   // damage before the frame last taken
  bool cut_short_ = false;                   // how the input ended, once it did
  std::uint64_t key_frame_seeks_ = 0;
  // the converter for the frames taken, and where it reads them
  FrameRoute route_;
};

}  // namespace host
