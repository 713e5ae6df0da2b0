#include "host/video_playback.h"

#include <string>

#include "host/frame_converter.h"

namespace host {

VideoPlayback::VideoPlayback(std::unique_ptr<FrameReader> reader)
    : frame_bytes_(FrameConverter::frame_samples),
      reader_(std::move(reader)),
      ring_(ring_frames * frame_bytes_),
      black_(frame_bytes_, 0) {
  current_samples_ = black_.data();
  decoder_ = std::thread([this] { decode(); });
  // Frame 0 starts at time 0: wait for it (or for the decoder to give up).
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return decoded_ > 0 || finished_; });
  if (decoded_ == 0) {
    next_start_ns_ = never;
    return;
  }
  current_samples_ = ring_samples(0);
  next_start_ns_ = 0;
  lock.unlock();
  advance(0);
}

VideoPlayback::~VideoPlayback() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  decoder_.join();
}

void VideoPlayback::advance(std::uint64_t t_ns) {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return decoded_ > current_ + 1 || finished_; });
    if (decoded_ <= current_ + 1) {
      next_start_ns_ = never;
      break;
    }
    const std::uint64_t next_start = start_ns_[(current_ + 1) % ring_frames];
    if (next_start > t_ns) {
      next_start_ns_ = next_start;
      break;
    }
    ++current_;
    current_start_ns_ = next_start;
    changed_.notify_all();
  }
  current_samples_ = ring_samples(current_);
}

void VideoPlayback::decode() {
  const std::uint64_t interval = reader_->frame_interval_ns();
  std::uint64_t pass_start = 0;  // run time of this pass's first frame
  std::uint64_t last_start = 0;  // run time of the last frame published
  bool frame_in_pass = false;
  std::string error;
  for (std::uint64_t frame = 0;;) {
    {
      std::unique_lock lock(mutex_);
      // Frame number current_ is in use; the ring holds frames up to current_ + ring_frames - 1.
      changed_.wait(lock, [&] { return stop_ || frame < current_ + ring_frames; });
      if (stop_) break;
    }
    std::uint64_t time = 0;
    const FrameReader::Status status = reader_->next(ring_samples(frame), time, error);
    if (status == FrameReader::Status::frame) {
      std::uint64_t start = pass_start + time;
      if (frame > 0 && start <= last_start) start = last_start + interval;
      last_start = start;
      frame_in_pass = true;
      {
        std::lock_guard lock(mutex_);
        start_ns_[frame % ring_frames] = start;
        decoded_ = ++frame;
      }
      changed_.notify_all();
      continue;
    }
    // At the end of the file the next pass starts one frame after the last
    // frame; a pass without frames, a failure or a failed rewind ends it all.
    if (status == FrameReader::Status::failed || !frame_in_pass || !reader_->rewind(error)) break;
    pass_start = last_start + interval;
    frame_in_pass = false;
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

}  // namespace host
