/*
 * Plays back a fixed list of frames, each filled with one value, through a cursor that each
 * delivered frame advances and a successful rewind resets.
 */
#include "host/support/scripted_frames.h"

#include <algorithm>
#include <thread>

#include "host/frame_converter.h"

namespace testing_support {

host::FrameReader::Status ScriptedReader::next(std::uint8_t* samples, std::uint64_t& time_ns,
                                               std::string& error) {
  if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
  // Tested before the end and without moving the cursor, so a repeated call fails again until a
  // rewind succeeds.
  if (fail_at_ && *fail_at_ == next_) {
    error = "scripted failure";
    return Status::failed;
  }
  if (next_ == frames_.size()) return Status::end;
  const ScriptedFrame& f = frames_[next_++];
  std::fill(samples, samples + host::FrameConverter::frame_samples, f.value);
  time_ns = f.time_ns;
  return Status::frame;
}

bool ScriptedReader::rewind(std::string& error) {
  if (rewinds_ != nullptr) ++*rewinds_;
  if (!rewind_ok_) {
    error = "scripted rewind failure";
    return false;
  }
  next_ = 0;
  return true;
}

}  // namespace testing_support
