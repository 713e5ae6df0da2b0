/*
 * Plays a fixed list of frames through the frame reader interface, so that a test decides the
 * values, times and failures its consumer meets. A take decodes nothing: it stores one value in
 * the picture, whose samples are filled in when the picture is prepared. The position is a single
 * index into the list, which takes, seeks and rewinds move.
 */
#include "media/support/scripted_frames.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "media/frame_converter.h"

namespace testing_support {

namespace {

// A 640 x 480 gray picture of one value; gray value 4 v is sample v.
class OneValuePicture final : public host::FrameReader::Picture {
 public:
  explicit OneValuePicture(std::atomic<int>* counter)
      : pixels(host::FrameConverter::frame_samples), held_count(counter) {
    converter_ = &gray;
    stride_ = 640;
  }
  void prepare() override {
    // The product must fit a byte: 63 gives 252, while 64 would wrap to 0.
    std::fill(pixels.begin(), pixels.end(), static_cast<std::uint8_t>(value * 4));
    pixels_ = pixels.data();
  }
  void release() override {
    if (holding && held_count != nullptr) --*held_count;
    holding = false;
  }
  // Takes a frame of value v, holding it until released or replaced.
  void hold(std::uint8_t v) {
    // A picture refilled without a release is still one held picture, so only the change from
    // empty to holding counts.
    if (!holding && held_count != nullptr) ++*held_count;
    holding = true;
    value = v;
  }
  std::uint8_t value = 0;

 private:
  static inline const host::FrameConverter gray{640, 480, host::FrameConverter::Layout::gray8};
  std::vector<std::uint8_t> pixels;
  std::atomic<int>* held_count;
  bool holding = false;
};

}  // namespace

std::unique_ptr<host::FrameReader::Picture> ScriptedReader::make_picture() {
  return std::make_unique<OneValuePicture>(held_);
}

bool ScriptedReader::seek(std::uint64_t time_ns) {
  if (seeks_ != nullptr) ++*seeks_;
  // With times 0, 40 and 80, seeking 79 stops at index 1.
  next_ = 0;
  while (next_ + 1 < frames_.size() && frames_[next_ + 1].time_ns <= time_ns) ++next_;
  return true;
}

host::FrameReader::Status ScriptedReader::take(Picture& picture, std::uint64_t& time_ns,
                                               std::string& error) {
  if (delay_.count() > 0) std::this_thread::sleep_for(delay_);
  // The index stays put, so a repeated take fails again.
  if (fail_at_ && *fail_at_ == next_) {
    error = "scripted failure";
    return Status::failed;
  }
  if (next_ == frames_.size()) return Status::end;
  damage_.reset();
  if (damage_before_ == next_) damage_ = damage_at_ns_;
  const ScriptedFrame& f = frames_[next_++];
  static_cast<OneValuePicture&>(picture).hold(f.value);
  time_ns = f.time_ns;
  if (taken_ != nullptr) ++*taken_;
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
