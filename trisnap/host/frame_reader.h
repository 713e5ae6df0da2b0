// A source of scene frames in presentation order: a decoded image or video
// file, or a camera. Each frame arrives already converted to the camera's
// 640 x 480 samples (FrameConverter) with its presentation time.
#pragma once

#include <cstdint>
#include <string>

namespace host {

class FrameReader {
 public:
  enum class Status { frame, end, failed };

  virtual ~FrameReader() = default;

  // Reads the next frame into samples (FrameConverter::frame_samples bytes)
  // and its presentation time in nanoseconds after the first frame's; at the
  // end of the input `end`; on failure `failed` with a message in error.
  virtual Status next(std::uint8_t* samples, std::uint64_t& time_ns, std::string& error) = 0;

  // Starts again at the first frame; false with a message when it cannot.
  virtual bool rewind(std::string& error) = 0;

  // How long one frame is shown by the input's frame rate, for the last
  // frame of a file and for frames without a time.
  virtual std::uint64_t frame_interval_ns() const = 0;
};

}  // namespace host
