/*
 * Runs a reader thread that converts frames into the slot's back buffer and publishes each one.
 * start() reads and publishes the first frame on the caller's thread before the reader thread
 * exists, so the reader and the back buffer have one user at a time. The destructor sets stop_,
 * wakes the thread and joins it before the members go.
 */
#include "media/camera_feed.h"

#include <chrono>

#include "media/frame_converter.h"

namespace host {

CameraFeed::CameraFeed(std::unique_ptr<FrameReader> reader, Pacing pacing)
    : reader_(std::move(reader)), pacing_(pacing), slot_(FrameConverter::frame_samples) {}

std::unique_ptr<CameraFeed> CameraFeed::start(std::unique_ptr<FrameReader> reader, Pacing pacing,
                                              std::string& error) {
  std::unique_ptr<CameraFeed> feed(new CameraFeed(std::move(reader), pacing));
  std::uint64_t time = 0;
  const FrameReader::Status status = feed->reader_->next(feed->slot_.back(), time, error);
  if (status != FrameReader::Status::frame) {
    if (status == FrameReader::Status::end) error = "gives no picture";
    return nullptr;
  }
  feed->slot_.publish();
  feed->reader_thread_ = std::thread([f = feed.get()] { f->read(); });
  return feed;
}

CameraFeed::~CameraFeed() {
  {
    // Set under the mutex so the timed wait in read() cannot test stop_, miss the notification and
    // sleep on.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  stop_requested_.notify_all();
  if (reader_thread_.joinable()) reader_thread_.join();
}

void CameraFeed::read() {
  const auto origin = std::chrono::steady_clock::now();
  std::string error;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) break;
    }
    std::uint64_t time = 0;
    if (reader_->next(slot_.back(), time, error) != FrameReader::Status::frame) break;
    if (pacing_ == Pacing::timestamps) {
      std::unique_lock lock(mutex_);
      // A time already past returns at once, so late frames are still published.
      if (stop_requested_.wait_until(lock, origin + std::chrono::nanoseconds(time),
                                     [this] { return stop_; }))
        break;
    }
    slot_.publish();
  }
  stopped_.store(true);
}

}  // namespace host
