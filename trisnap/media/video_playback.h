// A video file as a moving scene: the frame the camera sees at emulated time
// t is the frame whose presentation time is t after the run's start; at the
// end of the file the video starts over, the first frame again one frame
// interval after the last one.
//
// A feeder thread reads the file ahead of the emulation into a ring of
// frames, each with its start time on the run's time line, and prepares
// their pixels (frame_reader.h); once the emulation holds a later frame, the
// feeder gives a frame's picture back to the reader, so that a decoder gets
// its buffers back while they are still in the cache rather than when the
// slot is used again. The emulation holds one frame, the current
// one, and the start time of the next: as long as t is before that, a sample
// is a plain array read. Samples are made from the pixels a column at a
// time, when the digitizer first asks for a sample of that column of that
// frame; each column of a frame is made once. When t reaches the next start,
// the emulation moves on through the ring, waiting for the feeder only when
// it has not got that far yet, so a run is the same at any decoding speed.
// Frames change hands through atomic counters; a side blocks on the mutex
// only when it has to wait. Times only move forward, as the machine's clock
// does.
//
// When t is more than seek_after_ns past the start of the frame the
// emulation would move to next, the feeder moves the reader to the frame
// shown at t (FrameReader::seek) instead of handing over every frame in
// between. Whether that happens depends only on the times asked for and the
// frames already shown, never on how far the feeder has got, and a file
// whose presentation times increase shows the same frame at t either way;
// the pass through the file that t falls in is counted from the length of
// a pass, once a pass has ended.
//
// Presentation times that do not increase are taken as one frame interval
// after the previous frame. If the file cannot be read on (or read again at
// its end), the last frame stays.
//
// What the reader finds wrong with the file travels with the frames: damage
// (FrameReader::damage_ns) with the first frame after it, a file cut short
// (FrameReader::cut_short) with the first frame of the pass after the cut.
// The emulation meets it when it shows that frame, and take_trouble() gives
// each kind once, on the emulation's thread.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "media/frame_reader.h"

namespace host {

class VideoPlayback {
 public:
  // The ring holds up to ring_frames frames, fewer when their pixels would
  // take more than ring_bytes (at least 3).
  static constexpr std::size_t ring_frames = 12;
  static constexpr std::size_t ring_bytes = 64 << 20;
  static constexpr std::uint64_t seek_after_ns = 2'000'000'000;

  // Plays reader from its first frame.
  explicit VideoPlayback(std::unique_ptr<FrameReader> reader);
  ~VideoPlayback();
  VideoPlayback(const VideoPlayback&) = delete;
  VideoPlayback& operator=(const VideoPlayback&) = delete;

  // The sample (0..63) at frame column x (0..639), row y (0..479) of the
  // frame shown at t_ns.
  std::uint8_t sample(int x, int y, std::uint64_t t_ns) {
    if (t_ns >= next_start_ns_) advance(t_ns);
    const auto column = static_cast<std::size_t>(x);
    if (!shown_->made[column]) make_columns(x, x + 1);
    return shown_->samples[static_cast<std::size_t>(y) * width + column];
  }

  // All 640 x 480 samples of the frame shown at t_ns; valid until the next
  // call.
  const std::uint8_t* frame_at(std::uint64_t t_ns);

  // The start time of the frame last shown, and how often the feeder moved
  // the reader to a later frame.
  std::uint64_t current_start_ns() const { return shown_->start_ns; }
  std::uint64_t seeks() const { return seeks_.load(); }

  // Something wrong with the file, at a moment of the file's own time (after
  // its first frame's).
  struct Trouble {
    enum class Kind { damaged, cut };
    Kind kind;
    std::uint64_t at_ns;  // the first damage; the end of what a cut file holds
  };
  // The file's first damage, then its cut, once a frame after it has been
  // shown and until taken: each is given once.
  std::optional<Trouble> take_trouble();

 private:
  static constexpr int width = 640;
  static constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max();

  struct Slot {
    std::unique_ptr<FrameReader::Picture> picture;
    std::uint64_t start_ns = 0;
    // the pass through the file the frame belongs to: its start, and the
    // length of a pass (0 while no pass has ended)
    std::uint64_t pass_start_ns = 0;
    std::uint64_t pass_ns = 0;
    std::vector<std::uint8_t> samples;  // 640 x 480, made column by column
    std::array<bool, width> made{};     // which columns of samples are made
    // the file's damage found on the way to this frame; for the first frame
    // of a pass after a cut, where the file ended
    std::optional<std::uint64_t> damage_ns;
    std::optional<std::uint64_t> cut_ns;
  };

  Slot& slot(std::uint64_t index) { return ring_[index % depth_]; }
  void make_columns(int first, int last);
  // Moves to the frame shown at t_ns.
  void advance(std::uint64_t t_ns);
  void show(std::uint64_t index);
  // Whether frame `index` has been published; waits for it, false when the
  // feeder stops without it.
  bool wait_published(std::uint64_t index);
  // Has the feeder move the reader to the frame shown at t_ns, counting
  // passes from those of `from`; true when it did.
  bool request_seek(std::uint64_t t_ns, const Slot& from);

  // the feeder's side
  void feed();
  bool wait_for_room(std::uint64_t index);
  void publish(std::uint64_t count);
  void carry_out_seek(std::uint64_t next_index);
  // Gives the reader back the pictures of the frames before the one the
  // emulation holds, the frames up to `index` taken.
  void release_left(std::uint64_t index);

  std::unique_ptr<FrameReader> reader_;
  std::vector<Slot> ring_;
  // the slots in use, set by the feeder once, with frame 0
  std::size_t depth_ = ring_frames;
  // handed over between the sides
  std::atomic<std::uint64_t> published_{0};  // frames the feeder has finished
  std::atomic<std::uint64_t> held_{0};       // the frame the emulation shows
  std::atomic<bool> emulation_waiting_{false};
  std::atomic<bool> feeder_waiting_{false};
  std::atomic<std::uint64_t> feeder_wakes_at_{0};  // the held_ that gives the feeder room
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> seeks_{0};
  // under mutex_: the end of feeding, and a seek asked and its answer
  std::mutex mutex_;
  std::condition_variable changed_;
  bool finished_ = false;
  bool seek_asked_ = false;
  std::uint64_t seek_to_ns_ = 0;
  std::uint64_t seek_pass_start_ns_ = 0;
  std::uint64_t seek_pass_ns_ = 0;
  bool seek_moved_ = false;
  std::uint64_t seek_resume_ = 0;  // the first frame after the seek
  // the emulation's side
  Slot* shown_;
  std::uint64_t next_ = 0;           // the frame after the one shown
  std::uint64_t next_start_ns_ = 0;  // its start, never if none
  bool seekable_ = true;
  std::uint64_t landed_start_ns_ = 0;  // start of the frame the last seek gave
  Slot black_;                         // shown when the file gives no frame at all
  // the troubles met in frames shown, until taken, and whether they were met
  std::optional<std::uint64_t> damage_met_ns_;
  std::optional<std::uint64_t> cut_met_ns_;
  bool damage_met_ = false;
  bool cut_met_ = false;
  // the feeder's own
  std::uint64_t pass_start_ns_ = 0;
  std::uint64_t pass_ns_ = 0;
  std::optional<std::uint64_t> last_start_ns_;
  bool frame_in_pass_ = false;
  std::optional<std::uint64_t> cut_ns_;  // the cut, for the pass's first frame
  std::uint64_t released_ = 0;  // the frames before it are given back
  std::thread feeder_;
};

}  // namespace host
