// Image, video and camera input through FFmpeg's libraries: libavformat
// opens a file (PNG, JPEG, BMP, GIF, TIFF, MP4, MKV, AVI ...) or, with an
// input device format such as "v4l2", a camera (libavdevice); libavcodec
// decodes its best video stream, with as many threads as the decoder can
// use; libswscale turns each frame into plain gray or R G B pixels at the
// frame's own size, and FrameConverter makes the camera's samples from
// those by the scene rule, on the caller's thread, while the next frames
// are decoded. Scaling is the scene rule's, not the library's.
//
// Every message is one short line fit to follow the input's name.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "host/frame_reader.h"

struct AVFrame;

namespace host {

class MediaReader : public FrameReader {
 public:
  // Opens url as a file, or as a device when device_format names an input
  // device format; nothing and a message in error when it cannot be read as
  // a picture or video.
  static std::unique_ptr<MediaReader> open(const std::string& url, const std::string& device_format,
                                           std::string& error);
  ~MediaReader() override;

  Status next(std::uint8_t* samples, std::uint64_t& time_ns, std::string& error) override;
  // Opens the input again from the start.
  bool rewind(std::string& error) override;
  std::uint64_t frame_interval_ns() const override;

  // Whether this build can open input devices.
  static bool devices_supported();

 private:
  struct Decoder;
  // A decoded frame waiting to be converted, or how the input ended.
  struct Ahead {
    AVFrame* frame = nullptr;
    Status status = Status::end;
    std::uint64_t time_ns = 0;
    std::string error;
    bool full = false;  // decoded, not yet taken
  };
  static constexpr std::size_t ahead_frames = 2;

  explicit MediaReader(std::unique_ptr<Decoder> decoder);
  void start_decoding();
  void stop_decoding();
  void decode_ahead();

  std::unique_ptr<Decoder> decoder_;
  // frames decoded ahead, shared with the decoding thread under mutex_
  Ahead ahead_[ahead_frames];
  std::size_t next_in_ = 0;   // the slot the decoding thread fills next
  std::size_t next_out_ = 0;  // the slot next() takes next
  bool stop_ = false;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::thread decoding_;
  // the caller's side: how the input ended, once next() has seen it
  std::optional<Status> finished_;
  std::string finished_error_;
};

}  // namespace host
