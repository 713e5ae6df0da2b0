// A live camera as the scene: a reader thread takes the camera's frames as
// they come, at the camera's own rate and size, converts each once and puts
// it into the latest-frame slot. The emulation sees the newest frame there
// and never waits for the camera, so emulated time and the camera's time are
// not tied: the camera shows what is in front of it now.
//
// The first frame is read before the feed starts, so a camera that cannot
// deliver fails at once. When the camera stops delivering, the last frame
// stays.
//
// With Pacing::timestamps the reader holds each frame until its presentation
// time has passed on the wall clock since the first frame, which makes a
// file play like a camera in front of a screen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "media/frame_reader.h"
#include "media/latest_frame_slot.h"

namespace host {

class CameraFeed {
 public:
  enum class Pacing { as_delivered, timestamps };

  // Reads the first frame from reader and starts the reader thread; nothing
  // and a message in error when not even the first frame can be had.
  static std::unique_ptr<CameraFeed> start(std::unique_ptr<FrameReader> reader, Pacing pacing,
                                           std::string& error);
  ~CameraFeed();
  CameraFeed(const CameraFeed&) = delete;
  CameraFeed& operator=(const CameraFeed&) = delete;

  // The 640 x 480 samples of the newest frame; valid until the next call.
  const std::uint8_t* latest() { return slot_.latest(); }

  // Frames read from the camera so far, and whether the reader has stopped.
  std::uint64_t frames_read() const { return slot_.published(); }
  bool stopped() const { return stopped_.load(); }

 private:
  CameraFeed(std::unique_ptr<FrameReader> reader, Pacing pacing);
  void read();

  std::unique_ptr<FrameReader> reader_;
  const Pacing pacing_;
  LatestFrameSlot slot_;
  std::atomic<bool> stopped_{false};
  bool stop_ = false;  // asked to stop, under mutex_
  std::mutex mutex_;
  std::condition_variable stop_requested_;
  std::thread reader_thread_;
};

}  // namespace host
