/*
 * Decodes pictures, videos and cameras on a background thread while the caller converts and
 * consumes the frames. The two sides meet in a small ring of slots: decode_ahead() fills the slot
 * at next_in_ and marks it full, next() takes the one at next_out_, converts it and hands it back.
 * The mutex guards the indexes, the full marks and the stop flag, while a slot's contents belong
 * to whichever side the full mark names. Opening and closing the decoder happen on the caller's
 * thread with no decoding thread running, so rewind() joins the thread first and starts a new one
 * afterwards.
 */
#include "host/media_reader_ffmpeg.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
#ifdef TRISNAP_HAVE_AVDEVICE
#include <libavdevice/avdevice.h>
#endif
}

#include "host/frame_converter.h"

namespace host {

namespace {

// Decoding errors in a row after which the input counts as undecodable.
constexpr int max_errors_in_a_row = 64;
// The frame interval when the stream states no rate, and the range it is kept in.
constexpr std::uint64_t default_interval_ns = 40'000'000;
// A rate of 30000/1001 gives 33,366,667 ns and stays as it is; a nominal 90000/1 would give 11,111
// ns and is raised to this minimum.
constexpr std::uint64_t min_interval_ns = 1'000'000;
constexpr std::uint64_t max_interval_ns = 10'000'000'000;

constexpr const char* undecodable = "not a picture or video that can be decoded";

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The layout FrameConverter reads for frames of a pixel format: gray for
// gray formats, R G B for everything else, 16 bits when the format has more
// than 8.
FrameConverter::Layout layout_for(AVPixelFormat format) {
  // An unknown format has no descriptor; both tests are then false and the result is rgb24.
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  const bool deep = d != nullptr && d->comp[0].depth > 8;
  // At most two components means gray, or gray with alpha: YA8 becomes gray8 and GRAY10 gray16,
  // while YUV420P with its three components becomes rgb24.
  const bool gray = d != nullptr && (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0 &&
                    d->nb_components <= 2;
  if (gray) return deep ? FrameConverter::Layout::gray16 : FrameConverter::Layout::gray8;
  return deep ? FrameConverter::Layout::rgb48 : FrameConverter::Layout::rgb24;
}

AVPixelFormat pixel_format_of(FrameConverter::Layout layout) {
  switch (layout) {
    case FrameConverter::Layout::gray8: return AV_PIX_FMT_GRAY8;
    case FrameConverter::Layout::gray16: return AV_PIX_FMT_GRAY16;
    case FrameConverter::Layout::rgb24: return AV_PIX_FMT_RGB24;
    case FrameConverter::Layout::rgb48: return AV_PIX_FMT_RGB48;
  }
  // Reached only by a value outside the four layouts named above.
  return AV_PIX_FMT_RGB24;
}

}  // namespace

// Everything FFmpeg keeps for one open input.
struct MediaReader::Decoder {
  // Frees the demuxer and decoder only. The scaler and the pixel buffer exist once convert() has
  // run, and ~MediaReader releases those.
  ~Decoder() { close(); }

  bool open(std::string& error);
  void close();
  // Decodes the next frame into `into`.
  Status decode(AVFrame* into, std::uint64_t& time_ns, std::string& error);
  // Runs on the caller's thread while decode() may be busy on the other one. That works without a
  // lock because the two use separate members: this one touches only the converter, scaler,
  // source_format and pixel buffers.
  void convert(const AVFrame& f, std::uint8_t* samples);

  // what was opened
  std::string url;
  // Empty for a file; otherwise the name of the libavdevice input format.
  std::string device_format;
  // demuxer and decoder
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  int stream = -1;
  AVRational time_base{1, 1};
  std::uint64_t interval_ns = default_interval_ns;
  AVPacket* packet = nullptr;
  bool draining = false;                 // the input has ended; the decoder is being emptied
  std::optional<std::int64_t> first_ts;  // time stamp of the first frame
  // conversion of frames of one size and format to FrameConverter's layout
  SwsContext* scaler = nullptr;
  std::optional<FrameConverter> converter;
  AVPixelFormat source_format = AV_PIX_FMT_NONE;
  // pixels[0] owns the whole block; it is null when frames already have the wanted layout or the
  // allocation failed.
  std::uint8_t* pixels[4] = {};
  int pixel_stride[4] = {};
};

// Goes from container to stream to decoder, and stops at the first step that fails with a message
// in error. What was acquired until then stays in the members for close() to free, which accepts a
// half-opened state.
bool MediaReader::Decoder::open(std::string& error) {
  const AVInputFormat* input = nullptr;
  if (!device_format.empty()) {
#ifdef TRISNAP_HAVE_AVDEVICE
    avdevice_register_all();
    input = av_find_input_format(device_format.c_str());
#endif
    // Also taken when device support is not built in, since input then stays null.
    if (input == nullptr) {
      error = "no input device format \"" + device_format + "\" in this build";
      return false;
    }
  }
  // From here a null input means a plain file, because a device without a format has already
  // returned.
  if (input == nullptr) {
    // A file that cannot be opened at all is told from one that is no picture.
    std::FILE* file = std::fopen(url.c_str(), "rb");
    if (file == nullptr) {
      error = std::string("cannot be opened (") + std::strerror(errno) + ")";
      return false;
    }
    std::fclose(file);
  }
  if (const int rc = avformat_open_input(&format, url.c_str(), input, nullptr); rc < 0) {
    error = input != nullptr ? "cannot be opened (" + describe(rc) + ")" : undecodable;
    return false;
  }
  if (avformat_find_stream_info(format, nullptr) < 0) {
    error = undecodable;
    return false;
  }
  const AVCodec* decoder = nullptr;
  // The two negative results are told apart: no video at all, or video for which no decoder is
  // available.
  stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream == AVERROR_STREAM_NOT_FOUND) {
    error = "has no video stream";
    return false;
  }
  if (stream < 0 || decoder == nullptr) {
    error = "has no decoder for its video";
    return false;
  }
  const AVStream* s = format->streams[stream];
  time_base = s->time_base;
  AVRational rate = s->avg_frame_rate;
  // The average rate is preferred; the stream's base rate serves when the average is unknown. With
  // neither, interval_ns keeps its value.
  if (rate.num <= 0 || rate.den <= 0) rate = s->r_frame_rate;
  if (rate.num > 0 && rate.den > 0) {
    const std::uint64_t ns =
        static_cast<std::uint64_t>(av_rescale(1'000'000'000, rate.den, rate.num));
    interval_ns = std::clamp(ns, min_interval_ns, max_interval_ns);
  }

  codec = avcodec_alloc_context3(decoder);
  packet = av_packet_alloc();
  if (codec == nullptr || packet == nullptr) {
    error = "out of memory";
    return false;
  }
  codec->thread_count = 0;  // as many as the decoder can use
  if (avcodec_parameters_to_context(codec, s->codecpar) < 0 ||
      avcodec_open2(codec, decoder, nullptr) < 0) {
    error = "its video cannot be decoded";
    return false;
  }
  // Packets of audio and other streams are dropped by the demuxer, so decode() need not wade
  // through them.
  format->streams[stream]->discard = AVDISCARD_DEFAULT;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;
  return true;
}

// The FFmpeg calls accept null and set the pointers to null, so closing twice or after a failed
// open does no harm.
void MediaReader::Decoder::close() {
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  // Without these resets a reopened input would count as already ended, and its times would be
  // measured from the earlier run's first frame.
  draining = false;
  first_ts.reset();
}

// Asks the decoder for a frame first and feeds it one packet when it has none, until a frame, the
// end or a failure comes out. The error count is local, so it starts at zero for each frame; the
// 65th error within one call fails.
MediaReader::Status MediaReader::Decoder::decode(AVFrame* frame, std::uint64_t& time_ns,
                                                 std::string& error) {
  int errors = 0;
  for (;;) {
    const int got = avcodec_receive_frame(codec, frame);
    if (got == 0) {
      if (frame->width <= 0 || frame->height <= 0) {
        av_frame_unref(frame);
        continue;
      }
      // Times are relative to the first frame. With a time base of 1/90000, a first stamp of 9000
      // and a current one of 12000, the difference of 3000 becomes 33,333,333 ns.
      std::int64_t ts = frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = frame->pts;
      if (ts == AV_NOPTS_VALUE) ts = first_ts.value_or(0);
      if (!first_ts) first_ts = ts;
      // A stamp before the first one counts as 0, as a negative difference would become a huge
      // unsigned time.
      const std::int64_t since = ts > *first_ts ? ts - *first_ts : 0;
      time_ns =
          static_cast<std::uint64_t>(av_rescale_q(since, time_base, AVRational{1, 1'000'000'000}));
      return Status::frame;
    }
    if (got == AVERROR_EOF) return Status::end;
    if (got != AVERROR(EAGAIN) && ++errors > max_errors_in_a_row) {
      error = "its video cannot be decoded";
      return Status::failed;
    }
    // No more packets will come, so a decoder asking for input is finished, while one reporting an
    // error may still hold frames.
    if (draining) {
      if (got != AVERROR(EAGAIN)) continue;
      return Status::end;
    }
    const int read = av_read_frame(format, packet);
    if (read == AVERROR_EOF) {
      draining = true;
      // The null packet tells the decoder that the input is over, so that it releases the frames
      // it holds back for reordering or threading.
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (read < 0) {
      if (read == AVERROR(EAGAIN)) continue;
      error = "cannot be read (" + describe(read) + ")";
      return Status::failed;
    }
    if (packet->stream_index == stream) {
      // A damaged packet is passed over, as players do; only a long run of
      // them ends the input.
      if (avcodec_send_packet(codec, packet) < 0 && ++errors > max_errors_in_a_row) {
        av_packet_unref(packet);
        error = "its video cannot be decoded";
        return Status::failed;
      }
    }
    // Each packet read holds a reference that must be dropped before the next read, also when it
    // belongs to another stream.
    av_packet_unref(packet);
  }
}

// Rebuilds the converter and scaler when the size or pixel format differs from the previous
// frame's, which may happen in the middle of a stream. If the pixels cannot be converted, the
// samples are filled with zeros and the run goes on.
void MediaReader::Decoder::convert(const AVFrame& f, std::uint8_t* samples) {
  const auto width = static_cast<std::uint32_t>(f.width);
  const auto height = static_cast<std::uint32_t>(f.height);
  const auto format_of_frame = static_cast<AVPixelFormat>(f.format);
  if (!converter || converter->width() != width || converter->height() != height ||
      source_format != format_of_frame) {
    converter.emplace(width, height, layout_for(format_of_frame));
    source_format = format_of_frame;
    const AVPixelFormat target = pixel_format_of(converter->layout());
    // Frees the old block and nulls the pointer, so the test for a missing buffer below holds if
    // the allocation fails.
    av_freep(&pixels[0]);
    if (target != format_of_frame &&
        av_image_alloc(pixels, pixel_stride, f.width, f.height, target, 32) < 0)
      pixels[0] = nullptr;
    // Source and target have the same size, so this changes only the pixel format. A context that
    // still fits is reused, otherwise the old one is freed.
    scaler = sws_getCachedContext(scaler, f.width, f.height, format_of_frame, f.width, f.height,
                                  target, SWS_POINT, nullptr, nullptr, nullptr);
  }
  // Frames already in the wanted layout skip the copy and are read straight from the decoder's
  // memory.
  if (pixel_format_of(converter->layout()) == format_of_frame) {
    converter->convert(f.data[0], f.linesize[0], samples);
    return;
  }
  // sws_scale returns the number of rows written; fewer than the full height counts as failure.
  if (pixels[0] == nullptr || scaler == nullptr ||
      sws_scale(scaler, f.data, f.linesize, 0, f.height, pixels, pixel_stride) != f.height) {
    std::fill(samples, samples + FrameConverter::frame_samples, std::uint8_t{0});
    return;
  }
  converter->convert(pixels[0], pixel_stride[0], samples);
}

MediaReader::MediaReader(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {
  // The frames must exist before the thread starts, since it decodes into them at once.
  for (Ahead& a : ahead_) a.frame = av_frame_alloc();
  start_decoding();
}

MediaReader::~MediaReader() {
  // The thread must be gone before the frames it writes to are freed.
  stop_decoding();
  for (Ahead& a : ahead_) av_frame_free(&a.frame);
  sws_freeContext(decoder_->scaler);
  av_freep(&decoder_->pixels[0]);
}

std::unique_ptr<MediaReader> MediaReader::open(const std::string& url,
                                               const std::string& device_format,
                                               std::string& error) {
  // Messages are the reader's own; the libraries stay silent.
  av_log_set_level(AV_LOG_QUIET);
  auto decoder = std::make_unique<Decoder>();
  decoder->url = url;
  decoder->device_format = device_format;
  // Opened here, before any thread exists, so that a bad input is reported to the caller directly.
  if (!decoder->open(error)) return nullptr;
  return std::unique_ptr<MediaReader>(new MediaReader(std::move(decoder)));
}

// Needs an opened decoder and no running thread; that is why the shared fields are set without the
// lock, and why the thread is created last.
void MediaReader::start_decoding() {
  stop_ = false;
  finished_ = std::nullopt;
  next_in_ = next_out_ = 0;
  for (Ahead& a : ahead_) a.full = false;
  decoding_ = std::thread([this] { decode_ahead(); });
}

void MediaReader::stop_decoding() {
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the thread cannot miss it between testing its condition and going
    // to sleep. A decode() already under way is not interrupted; the join waits for it.
    stop_ = true;
  }
  changed_.notify_all();
  if (decoding_.joinable()) decoding_.join();
  // Drops frames that were decoded but never taken.
  for (Ahead& a : ahead_) av_frame_unref(a.frame);
}

void MediaReader::decode_ahead() {
  for (;;) {
    Ahead* slot;
    {
      std::unique_lock lock(mutex_);
      // With two slots the thread is at most two frames ahead: when both are full, next_in_ equals
      // next_out_ and it waits until next() gives that slot back.
      changed_.wait(lock, [this] { return stop_ || !ahead_[next_in_].full; });
      if (stop_) return;
      slot = &ahead_[next_in_];
    }
    // The slot is the decoding thread's until it is marked full.
    slot->status = decoder_->decode(slot->frame, slot->time_ns, slot->error);
    {
      std::lock_guard lock(mutex_);
      slot->full = true;
      next_in_ = (next_in_ + 1) % ahead_frames;
    }
    changed_.notify_all();
    // The end or a failure is the last thing delivered, and the thread finishes by itself.
    if (slot->status != Status::frame) return;
  }
}

FrameReader::Status MediaReader::next(std::uint8_t* samples, std::uint64_t& time_ns,
                                      std::string& error) {
  // The decoding thread has ended by now, so waiting for another slot would never return.
  if (finished_) {
    if (*finished_ == Status::failed) error = finished_error_;
    return *finished_;
  }
  Ahead* slot;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return ahead_[next_out_].full; });
    slot = &ahead_[next_out_];
  }
  const Status status = slot->status;
  if (status == Status::frame) {
    time_ns = slot->time_ns;
    // Done without the lock, so the other slot can be filled meanwhile; this one stays marked full
    // and is left alone by the decoding thread.
    decoder_->convert(*slot->frame, samples);
    av_frame_unref(slot->frame);
  } else {
    finished_ = status;
    finished_error_ = slot->error;
    error = slot->error;
  }
  {
    std::lock_guard lock(mutex_);
    slot->full = false;
    next_out_ = (next_out_ + 1) % ahead_frames;
  }
  changed_.notify_all();
  return status;
}

bool MediaReader::rewind(std::string& error) {
  stop_decoding();
  decoder_->close();
  if (!decoder_->open(error)) {
    // No thread runs after a failed reopening. With this set, next() reports the failure instead
    // of waiting, and a later rewind() can try again.
    finished_ = Status::failed;
    finished_error_ = error;
    return false;
  }
  start_decoding();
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
