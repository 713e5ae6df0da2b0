#include "media/video_playback.h"

#include <algorithm>
#include <string>
#include <utility>

#include "media/frame_converter.h"

namespace host {

VideoPlayback::VideoPlayback(std::unique_ptr<FrameReader> reader)
    : reader_(std::move(reader)), ring_(ring_frames) {
  for (Slot& s : ring_) {
    s.picture = reader_->make_picture();
    s.samples.resize(FrameConverter::frame_samples);
  }
  black_.samples.assign(FrameConverter::frame_samples, 0);
  black_.made.fill(true);
  shown_ = &black_;
  feeder_ = std::thread([this] { feed(); });
  // Frame 0 starts at time 0: wait for it (or for the feeder to give up).
  if (!wait_published(0)) {
    next_start_ns_ = never;
    return;
  }
  show(0);
  advance(0);
}

VideoPlayback::~VideoPlayback() {
  {
    std::lock_guard lock(mutex_);
    stop_.store(true);
  }
  changed_.notify_all();
  feeder_.join();
}

const std::uint8_t* VideoPlayback::frame_at(std::uint64_t t_ns) {
  if (t_ns >= next_start_ns_) advance(t_ns);
  make_columns(0, width);
  return shown_->samples.data();
}

void VideoPlayback::make_columns(int first, int last) {
  for (int x = first; x < last;) {
    if (shown_->made[static_cast<std::size_t>(x)]) {
      ++x;
      continue;
    }
    int end = x + 1;
    while (end < last && !shown_->made[static_cast<std::size_t>(end)]) ++end;
    const FrameReader::Picture& p = *shown_->picture;
    p.converter().convert_columns(p.pixels(), p.stride(), x, end, shown_->samples.data());
    for (; x < end; ++x) shown_->made[static_cast<std::size_t>(x)] = true;
  }
}

std::optional<VideoPlayback::Trouble> VideoPlayback::take_trouble() {
  if (damage_met_ns_)
    return Trouble{Trouble::Kind::damaged, *std::exchange(damage_met_ns_, std::nullopt)};
  if (cut_met_ns_) return Trouble{Trouble::Kind::cut, *std::exchange(cut_met_ns_, std::nullopt)};
  return std::nullopt;
}

void VideoPlayback::show(std::uint64_t index) {
  shown_ = &slot(index);
  if (shown_->damage_ns && !damage_met_) {
    damage_met_ = true;
    damage_met_ns_ = shown_->damage_ns;
  }
  if (shown_->cut_ns && !cut_met_) {
    cut_met_ = true;
    cut_met_ns_ = shown_->cut_ns;
  }
  next_ = index + 1;
  held_.store(index);
  if (feeder_waiting_.load() && index >= feeder_wakes_at_.load()) {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
}

void VideoPlayback::advance(std::uint64_t t_ns) {
  // After a seek the first frame it gave is shown whatever its time: the
  // frames before it are gone.
  bool must_move = false;
  for (;;) {
    if (!wait_published(next_)) {
      next_start_ns_ = never;
      return;
    }
    const Slot& next = slot(next_);
    if (!must_move && next.start_ns > t_ns) {
      next_start_ns_ = next.start_ns;
      return;
    }
    if (!must_move && seekable_ && t_ns - next.start_ns >= seek_after_ns &&
        next.start_ns >= landed_start_ns_ && request_seek(t_ns, next)) {
      must_move = true;
      continue;
    }
    show(next_);
    if (must_move) landed_start_ns_ = shown_->start_ns + 1;
    must_move = false;
  }
}

bool VideoPlayback::wait_published(std::uint64_t index) {
  if (published_.load() > index) return true;
  std::unique_lock lock(mutex_);
  emulation_waiting_.store(true);
  changed_.wait(lock, [&] { return published_.load() > index || finished_; });
  emulation_waiting_.store(false);
  return published_.load() > index;
}

bool VideoPlayback::request_seek(std::uint64_t t_ns, const Slot& from) {
  std::unique_lock lock(mutex_);
  seek_asked_ = true;
  seek_to_ns_ = t_ns;
  seek_pass_start_ns_ = from.pass_start_ns;
  seek_pass_ns_ = from.pass_ns;
  changed_.notify_all();
  changed_.wait(lock, [this] { return !seek_asked_ || finished_; });
  if (seek_asked_ || !seek_moved_) {
    // The feeder stopped, or the reader cannot move: frames are read on.
    seekable_ = false;
    return false;
  }
  // Every frame before the first one after the seek is given up.
  const std::uint64_t resume = seek_resume_;
  lock.unlock();
  next_ = resume;
  held_.store(resume - 1);
  if (feeder_waiting_.load() && resume - 1 >= feeder_wakes_at_.load()) {
    { std::lock_guard relock(mutex_); }
    changed_.notify_all();
  }
  return true;
}

bool VideoPlayback::wait_for_room(std::uint64_t index) {
  // Frame `index` goes into the slot of frame index - depth_, which the
  // emulation has left once it holds a later frame.
  auto room = [&] { return index < held_.load() + depth_; };
  if (room() && !stop_.load()) {
    std::lock_guard lock(mutex_);
    if (!seek_asked_) return true;
  }
  std::unique_lock lock(mutex_);
  // Once the ring is full, the emulation wakes the feeder only when half of
  // it is free again.
  feeder_wakes_at_.store(index >= depth_ / 2 ? index - depth_ / 2 : 0);
  feeder_waiting_.store(true);
  changed_.wait(lock, [&] { return stop_.load() || seek_asked_ || room(); });
  feeder_waiting_.store(false);
  return !stop_.load();
}

void VideoPlayback::publish(std::uint64_t count) {
  published_.store(count);
  if (emulation_waiting_.load()) {
    { std::lock_guard lock(mutex_); }
    changed_.notify_all();
  }
}

void VideoPlayback::carry_out_seek(std::uint64_t next_index) {
  std::uint64_t target, pass_start, pass;
  {
    std::lock_guard lock(mutex_);
    target = seek_to_ns_;
    pass_start = seek_pass_start_ns_;
    pass = seek_pass_ns_;
  }
  // The passes are counted from those of the frame the emulation reached;
  // while no pass has ended, t is sought in that frame's pass, and a time
  // past its end gives its last frame.
  if (pass > 0 && target >= pass_start) pass_start += (target - pass_start) / pass * pass;
  const bool moved = target >= pass_start && reader_->seek(target - pass_start);
  if (moved) {
    pass_start_ns_ = pass_start;
    pass_ns_ = pass;
    last_start_ns_.reset();
    frame_in_pass_ = false;
    seeks_.fetch_add(1);
  }
  {
    std::lock_guard lock(mutex_);
    seek_asked_ = false;
    seek_moved_ = moved;
    seek_resume_ = next_index;
  }
  changed_.notify_all();
}

void VideoPlayback::release_left(std::uint64_t index) {
  // Slots older than the ring's depth hold later frames already.
  const std::uint64_t held = held_.load();
  released_ = std::max(released_, index > depth_ ? index - depth_ : 0);
  for (; released_ < held && released_ < index; ++released_) slot(released_).picture->release();
}

void VideoPlayback::feed() {
  const std::uint64_t interval = reader_->frame_interval_ns();
  std::string error;
  for (std::uint64_t index = 0;;) {
    release_left(index);
    if (!wait_for_room(index)) break;
    bool asked;
    {
      std::lock_guard lock(mutex_);
      asked = seek_asked_;
    }
    if (asked) {
      carry_out_seek(index);
      continue;
    }
    Slot& s = slot(index);
    std::uint64_t time = 0;
    const FrameReader::Status status = reader_->take(*s.picture, time, error);
    if (status == FrameReader::Status::frame) {
      std::uint64_t start = pass_start_ns_ + time;
      if (last_start_ns_ && start <= *last_start_ns_) start = *last_start_ns_ + interval;
      last_start_ns_ = start;
      frame_in_pass_ = true;
      s.picture->prepare();
      if (index == 0 && s.picture->bytes() > 0)
        depth_ = std::clamp<std::size_t>(ring_bytes / s.picture->bytes(), 3, ring_frames);
      s.start_ns = start;
      s.pass_start_ns = pass_start_ns_;
      s.pass_ns = pass_ns_;
      s.damage_ns = reader_->damage_ns();
      s.cut_ns = std::exchange(cut_ns_, std::nullopt);
      s.made.fill(false);
      publish(++index);
      continue;
    }
    // At the end of the file the next pass starts one frame after the last
    // frame; a pass without frames, a failure or a failed rewind ends it all.
    if (status == FrameReader::Status::failed || !frame_in_pass_) break;
    const std::uint64_t length_ns = *last_start_ns_ + interval - pass_start_ns_;
    if (reader_->cut_short()) cut_ns_ = length_ns;
    if (!reader_->rewind(error)) break;
    if (pass_ns_ == 0) pass_ns_ = length_ns;
    pass_start_ns_ += pass_ns_;
    frame_in_pass_ = false;
  }
  {
    std::lock_guard lock(mutex_);
    finished_ = true;
  }
  changed_.notify_all();
}

}  // namespace host
