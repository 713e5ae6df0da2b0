// Everything FFmpeg keeps for one open input: libavformat's demuxer, which
// reads the input's best video stream alone, and libavcodec's decoder for
// it, with as many threads as the decoder can use. Damage is looked for
// while the input is read (media_damage_watch.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavutil/rational.h>
}

#include "media/frame_reader.h"
#include "media/media_damage_watch.h"

struct AVCodecContext;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;

namespace host {

// A decoded frame, or how the input ended.
struct DecodedFrame {
  AVFrame* frame = nullptr;
  FrameReader::Status status = FrameReader::Status::end;
  std::uint64_t time_ns = 0;
  std::int64_t timestamp = 0;  // in the stream's time base
  std::optional<std::uint64_t> damage_ns;  // damage found since the frame before
  bool cut = false;                        // at the end: the input was cut
  std::string error;
};

class MediaDecoder {
 public:
  // The frame interval when the stream states no rate.
  static constexpr std::uint64_t default_interval_ns = 40'000'000;

  ~MediaDecoder() { close(); }

  // Opens url, as a device when device_format is not empty; false and a
  // message in error when it cannot be read as a picture or video.
  bool open(std::string& error);
  void close();
  // Decodes the next frame into `into`'s frame, with its time and what was
  // found damaged since the frame before; at the end of the input, says
  // whether the input was cut.
  FrameReader::Status decode(DecodedFrame& into);
  // The stream's time stamp of the moment time_ns after the first frame.
  std::int64_t timestamp_of(std::uint64_t time_ns) const;
  // Moves the input to the key frame at or before time_ns; false when it
  // cannot, the input then where it was or nowhere known.
  bool seek(std::uint64_t time_ns);
  // Moves the input back to its first frame, damage looked for again as
  // after open(); false when it cannot.
  bool rewind();

  // what was opened
  std::string url;
  std::string device_format;
  // demuxer and decoder
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  int stream = -1;
  AVRational time_base{1, 1};
  std::uint64_t interval_ns = default_interval_ns;
  AVPacket* packet = nullptr;
  bool draining = false;  // the input has ended; the decoder is being emptied
  // time stamp of the first frame, kept when the input is opened again
  std::optional<std::int64_t> first_ts;
  std::atomic<std::uint64_t>* frames_decoded = nullptr;
  // damage and cut, looked for while the input is read from its start
  DamageWatch watch;

 private:
  // The time from the first frame's to `ts`, in nanoseconds.
  std::uint64_t ns_since_first(std::int64_t ts) const;
};

}  // namespace host
