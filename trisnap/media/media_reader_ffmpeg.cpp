#include "media/media_reader_ffmpeg.h"

#include <algorithm>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "media/media_picture.h"

namespace host {

MediaReader::MediaReader(std::unique_ptr<MediaDecoder> decoder) : decoder_(std::move(decoder)) {
  decoder_->frames_decoded = &frames_decoded_;
  for (Ahead& a : ahead_) a.frame = av_frame_alloc();
  start_decoding();
}

MediaReader::~MediaReader() {
  stop_decoding();
  drop_ahead();
  for (Ahead& a : ahead_) av_frame_free(&a.frame);
}

std::unique_ptr<MediaReader> MediaReader::open(const std::string& url,
                                               const std::string& device_format,
                                               std::string& error) {
  // Messages are the reader's own; the libraries stay silent, their
  // decoders' errors telling the reader of damage.
  av_log_set_level(AV_LOG_ERROR);
  av_log_set_callback(&DamageWatch::on_log);
  auto decoder = std::make_unique<MediaDecoder>();
  decoder->url = url;
  decoder->device_format = device_format;
  if (!decoder->open(error)) return nullptr;
  return std::unique_ptr<MediaReader>(new MediaReader(std::move(decoder)));
}

std::unique_ptr<FrameReader::Picture> MediaReader::make_picture() {
  return std::make_unique<MediaPicture>();
}

void MediaReader::start_decoding() {
  drop_ahead();
  next_in_ = next_out_ = 0;
  ended_ = false;
  finished_ = std::nullopt;
  resume_decoding();
}

void MediaReader::resume_decoding() {
  stop_ = false;
  if (!ended_) decoding_ = std::thread([this] { decode_ahead(); });
}

void MediaReader::stop_decoding() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  if (decoding_.joinable()) decoding_.join();
}

void MediaReader::drop_ahead() {
  for (Ahead& a : ahead_) {
    av_frame_unref(a.frame);
    a.full = false;
  }
}

void MediaReader::decode_ahead() {
  for (;;) {
    Ahead* slot;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return stop_ || !ahead_[next_in_].full; });
      if (stop_) return;
      slot = &ahead_[next_in_];
    }
    // The slot is the decoding thread's until it is marked full.
    slot->status = decoder_->decode(*slot);
    {
      std::lock_guard lock(mutex_);
      slot->full = true;
      next_in_ = (next_in_ + 1) % ahead_frames;
      if (slot->status != Status::frame) ended_ = true;
    }
    changed_.notify_all();
    if (slot->status != Status::frame) return;
  }
}

MediaReader::Ahead& MediaReader::wait_ahead(std::size_t k) {
  Ahead& slot = ahead_[(next_out_ + k) % ahead_frames];
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&slot] { return slot.full; });
  return slot;
}

void MediaReader::release_next() {
  {
    std::lock_guard lock(mutex_);
    av_frame_unref(ahead_[next_out_].frame);
    ahead_[next_out_].full = false;
    next_out_ = (next_out_ + 1) % ahead_frames;
  }
  changed_.notify_all();
}

FrameReader::Status MediaReader::take(Picture& picture, std::uint64_t& time_ns,
                                      std::string& error) {
  if (finished_) {
    if (*finished_ == Status::failed) error = finished_error_;
    return *finished_;
  }
  Ahead* slot = &wait_ahead(0);
  // The damage before the frame taken, also that before the frames passed over.
  damage_ns_.reset();
  auto add_damage = [this](const Ahead& a) {
    if (a.damage_ns && (!damage_ns_ || *a.damage_ns < *damage_ns_)) damage_ns_ = a.damage_ns;
  };
  // Passing over: a frame goes when the one after it is already due.
  while (skip_to_ns_ && slot->status == Status::frame) {
    const Ahead& after = wait_ahead(1);
    if (after.status != Status::frame || after.time_ns > *skip_to_ns_) break;
    add_damage(*slot);
    release_next();
    slot = &wait_ahead(0);
  }
  skip_to_ns_.reset();
  const Status status = slot->status;
  add_damage(*slot);
  if (status == Status::end) cut_short_ = slot->cut;
  if (status == Status::frame) {
    time_ns = slot->time_ns;
    last_taken_ = slot->timestamp;
    route_.fit(*slot->frame);
    static_cast<MediaPicture&>(picture).hold(slot->frame, route_.converter(), route_.luma_offset());
  } else {
    finished_ = status;
    finished_error_ = slot->error;
    error = slot->error;
  }
  release_next();
  return status;
}

bool MediaReader::rewind(std::string& error) {
  stop_decoding();
  drop_ahead();
  last_taken_.reset();
  skip_to_ns_.reset();
  damage_ns_.reset();
  cut_short_ = false;
  // A file is moved back to its first frame, which keeps the demuxer, the
  // decoder and its threads; when the first frame it then gives is not at
  // time 0 (or the input cannot move), it is opened again.
  if (decoder_->device_format.empty() && decoder_->rewind()) {
    start_decoding();
    const Ahead& first = wait_ahead(0);
    if (first.status == Status::frame && first.time_ns == 0) return true;
    stop_decoding();
    drop_ahead();
  }
  decoder_->close();
  if (!decoder_->open(error)) {
    finished_ = Status::failed;
    finished_error_ = error;
    return false;
  }
  start_decoding();
  return true;
}

bool MediaReader::key_frame_ahead(std::uint64_t time_ns) const {
  if (!last_taken_) return true;
  const AVIndexEntry* key = avformat_index_get_entry_from_timestamp(
      decoder_->format->streams[decoder_->stream], decoder_->timestamp_of(time_ns),
      AVSEEK_FLAG_BACKWARD);
  // Without an index entry the distance is not known: the key frame is sought.
  return key == nullptr || key->timestamp > *last_taken_;
}

bool MediaReader::seek(std::uint64_t time_ns) {
  // A camera cannot move, nor an input that could not be opened again.
  if (!decoder_->device_format.empty() || decoder_->format == nullptr) return false;
  // The next frame to take: once it is decoded, so is the first frame,
  // whose time stamp the others' times count from. Decoding on gives the
  // frame asked for only when it is still to come: that next frame is at or
  // before time_ns.
  bool forward = false;
  if (!finished_) {
    const Ahead& coming = wait_ahead(0);
    forward = last_taken_ && coming.status == Status::frame && coming.time_ns <= time_ns;
  }
  if (forward && !key_frame_ahead(time_ns)) {
    skip_to_ns_ = time_ns;
    return true;
  }
  stop_decoding();
  // Containers find the key frame by decoding time, which runs ahead of the
  // presentation time when frames are reordered: when the first frame is
  // still too late, the key frame is sought further back.
  for (std::uint64_t back_ns = 0;; back_ns = std::max<std::uint64_t>(2 * back_ns, 1'000'000'000)) {
    if (!decoder_->seek(time_ns - std::min(back_ns, time_ns))) {
      if (back_ns == 0) break;
      // Moved once, and not again: from the start, then.
      std::string error;
      if (!rewind(error)) return false;
      skip_to_ns_ = time_ns;
      return true;
    }
    ++key_frame_seeks_;
    last_taken_.reset();
    start_decoding();
    skip_to_ns_ = time_ns;
    const Ahead& first = wait_ahead(0);
    if (first.status != Status::frame || first.time_ns <= time_ns || back_ns >= time_ns)
      return true;
    stop_decoding();
  }
  // The input cannot move: it is read on, if that goes the right way.
  resume_decoding();
  if (!forward) return false;
  skip_to_ns_ = time_ns;
  return true;
}

std::uint64_t MediaReader::frame_interval_ns() const { return decoder_->interval_ns; }

bool MediaReader::devices_supported() {
#ifdef TRISNAP_HAVE_AVDEVICE
  return true;
#else
  return false;
#endif
}

}  // namespace host
