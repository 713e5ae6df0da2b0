// A video file as a moving scene: the frame the camera sees at emulated time
// t is the frame whose presentation time is t after the run's start; at the
// end of the file the video starts over, the first frame again one frame
// interval after the last one.
//
// A decoder thread reads the file ahead of the emulation into a ring of
// converted frames, each with its start time on the run's time line. The
// emulation holds one frame, the current one, and the start time of the
// next: as long as t is before that, a sample is a plain array read. When t
// reaches it, the emulation moves on through the ring, waiting for the
// decoder only when it has not got that far yet, so a run is the same at any
// decoding speed. Times only move forward, as the machine's clock does.
//
// Presentation times that do not increase are taken as one frame interval
// after the previous frame. If the file cannot be read on (or read again at
// its end), the last frame stays.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/frame_reader.h"

namespace host {

class VideoPlayback {
 public:
  static constexpr std::size_t ring_frames = 8;

  // Plays reader from its first frame.
  explicit VideoPlayback(std::unique_ptr<FrameReader> reader);
  ~VideoPlayback();
  VideoPlayback(const VideoPlayback&) = delete;
  VideoPlayback& operator=(const VideoPlayback&) = delete;

  // The 640 x 480 samples of the frame shown at t_ns; valid until the next
  // call.
  const std::uint8_t* frame_at(std::uint64_t t_ns) {
    if (t_ns >= next_start_ns_) advance(t_ns);
    return current_samples_;
  }

  // The frame number (counted over every pass through the file) and start
  // time of the frame frame_at last returned.
  std::uint64_t current_frame() const { return current_; }
  std::uint64_t current_start_ns() const { return current_start_ns_; }

 private:
  static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

  void advance(std::uint64_t t_ns);
  void decode();
  std::uint8_t* ring_samples(std::uint64_t frame) {
    return ring_.data() + (frame % ring_frames) * frame_bytes_;
  }

  const std::size_t frame_bytes_;
  std::unique_ptr<FrameReader> reader_;
  // the ring, shared with the decoder thread under mutex_
  std::vector<std::uint8_t> ring_;            // ring_frames frames of samples
  std::uint64_t start_ns_[ring_frames] = {};  // run time of each ring frame
  std::uint64_t decoded_ = 0;                 // frames published by the decoder
  bool finished_ = false;                     // the decoder has stopped for good
  bool stop_ = false;                         // asked to stop
  std::mutex mutex_;
  std::condition_variable changed_;
  // the emulation's side
  std::uint64_t current_ = 0;  // frame held, < decoded_
  std::uint64_t current_start_ns_ = 0;
  std::uint64_t next_start_ns_ = 0;  // start of frame current_ + 1; never if none
  const std::uint8_t* current_samples_;
  std::vector<std::uint8_t> black_;  // shown when the file gives no frame at all
  std::thread decoder_;
};

}  // namespace host
