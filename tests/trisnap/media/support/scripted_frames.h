// A stand-in for a decoded file or a camera: a FrameReader that hands out a
// script of frames, each a 640 x 480 gray picture whose every sample is one
// value, with its time; it can fail at a given frame, refuse to rewind,
// take time per frame, tell of damage before a frame and of a cut at its
// end, and counts the frames it hands out and the pictures holding one
// (from its take until the picture is released).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "media/frame_reader.h"

namespace testing_support {

struct ScriptedFrame {
  std::uint64_t time_ns;
  std::uint8_t value;  // every sample of the frame
};

class ScriptedReader : public host::FrameReader {
 public:
  ScriptedReader(std::vector<ScriptedFrame> frames, std::uint64_t interval_ns)
      : frames_(std::move(frames)), interval_ns_(interval_ns) {}

  // The read of frame number `index` (within a pass) fails.
  ScriptedReader& fail_at(std::size_t index) {
    fail_at_ = index;
    return *this;
  }
  // Frame number `index` (within a pass) comes after damage at `at_ns`.
  ScriptedReader& damage_before(std::size_t index, std::uint64_t at_ns) {
    damage_before_ = index;
    damage_at_ns_ = at_ns;
    return *this;
  }
  // The input ends as a file cut short does.
  ScriptedReader& cut() {
    cut_ = true;
    return *this;
  }
  ScriptedReader& refuse_rewind() {
    rewind_ok_ = false;
    return *this;
  }
  ScriptedReader& take_per_frame(std::chrono::microseconds d) {
    delay_ = d;
    return *this;
  }
  // Counts rewinds in a counter of the test's, which may read it while the
  // reader's thread runs.
  ScriptedReader& count_rewinds(std::atomic<int>& counter) {
    rewinds_ = &counter;
    return *this;
  }

  // Counts the frames taken and the seeks in counters of the test's, which
  // may read them while the reader's thread runs.
  ScriptedReader& count_taken(std::atomic<int>& frames, std::atomic<int>& seeks) {
    taken_ = &frames;
    seeks_ = &seeks;
    return *this;
  }

  // Counts the pictures holding a frame in a counter of the test's, which may
  // read it while the reader's thread runs; set before pictures are made.
  ScriptedReader& count_held(std::atomic<int>& pictures) {
    held_ = &pictures;
    return *this;
  }

  std::unique_ptr<Picture> make_picture() override;
  Status take(Picture& picture, std::uint64_t& time_ns, std::string& error) override;
  bool rewind(std::string& error) override;
  // Moves to the last frame whose time is at or before time_ns.
  bool seek(std::uint64_t time_ns) override;
  std::uint64_t frame_interval_ns() const override { return interval_ns_; }
  std::optional<std::uint64_t> damage_ns() const override { return damage_; }
  bool cut_short() const override { return cut_ && next_ == frames_.size(); }

 private:
  std::vector<ScriptedFrame> frames_;
  std::uint64_t interval_ns_;
  std::size_t next_ = 0;
  std::optional<std::size_t> fail_at_;
  std::optional<std::size_t> damage_before_;
  std::uint64_t damage_at_ns_ = 0;
  std::optional<std::uint64_t> damage_;  // of the frame last taken
  bool cut_ = false;
  bool rewind_ok_ = true;
  std::chrono::microseconds delay_{0};
  std::atomic<int>* rewinds_ = nullptr;
  std::atomic<int>* taken_ = nullptr;
  std::atomic<int>* seeks_ = nullptr;
  std::atomic<int>* held_ = nullptr;
};

}  // namespace testing_support
