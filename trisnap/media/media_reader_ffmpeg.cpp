#include "media/media_reader_ffmpeg.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
#ifdef TRISNAP_HAVE_AVDEVICE
#include <libavdevice/version.h>
#endif
}

#ifdef TRISNAP_HAVE_AVDEVICE
#include <dlfcn.h>
#endif

#include "media/frame_converter.h"

namespace host {

namespace {

#ifdef TRISNAP_HAVE_AVDEVICE
// Registers libavdevice's input devices with libavformat; false with the
// reason when the library cannot be loaded. The library is loaded the first
// time a device is opened rather than with the module, since it brings some
// eighty libraries of its own that every file scene would wait for; it stays
// loaded, as libavformat then points into it.
bool register_devices(std::string& error) {
  void* library = dlopen("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR),
                         RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  using RegisterAll = void (*)();
  const auto register_all = library == nullptr ? nullptr
                                               : reinterpret_cast<RegisterAll>(
                                                     dlsym(library, "avdevice_register_all"));
  if (register_all == nullptr) {
    const char* why = dlerror();
    error = std::string("cameras need libavdevice, which cannot be loaded (") +
            (why != nullptr ? why : "no avdevice_register_all") + ")";
    return false;
  }
  register_all();
  return true;
}
#endif

// Decoding errors in a row after which the input counts as undecodable.
constexpr int max_errors_in_a_row = 64;
// The frame interval when the stream states no rate, and the range it is kept in.
constexpr std::uint64_t default_interval_ns = 40'000'000;
constexpr std::uint64_t min_interval_ns = 1'000'000;
constexpr std::uint64_t max_interval_ns = 10'000'000'000;
// How much shorter than the length its container states an input may end
// before it counts as cut: the larger of this and three frame intervals, as
// a stream's stated length and its last frame's end often differ by a frame
// or two.
constexpr std::uint64_t cut_margin_ns = 500'000'000;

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
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  const bool deep = d != nullptr && d->comp[0].depth > 8;
  const bool gray = d != nullptr && (d->flags & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL)) == 0 &&
                    d->nb_components <= 2;
  if (gray) return deep ? FrameConverter::Layout::gray16 : FrameConverter::Layout::gray8;
  return deep ? FrameConverter::Layout::rgb48 : FrameConverter::Layout::rgb24;
}

// The luma plane of a Y'CbCr frame, as the converter reads it straight from
// the decoder's first plane: its layout and levels, and the byte offset of
// the first pixel's luma. Only for luma components of 8 bits, or of 9 to 16
// bits in the host's byte order, stored unshifted.
struct LumaPlane {
  FrameConverter::Layout layout;
  FrameConverter::Gray gray;
  int offset;
};

bool full_range_format(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUVJ411P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUVJ440P:
    case AV_PIX_FMT_YUVJ444P: return true;
    default: return false;
  }
}

std::optional<LumaPlane> luma_plane(AVPixelFormat format, AVColorRange range) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(format);
  constexpr std::uint64_t not_yuv = AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL |
                                    AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_HWACCEL |
                                    AV_PIX_FMT_FLAG_FLOAT;
  if (d == nullptr || (d->flags & not_yuv) != 0 || d->nb_components < 3) return std::nullopt;
  const AVComponentDescriptor& y = d->comp[0];
  const bool deep = y.depth > 8;
  const bool host_order =
      ((d->flags & AV_PIX_FMT_FLAG_BE) != 0) == (std::endian::native == std::endian::big);
  if (y.plane != 0 || y.shift != 0 || y.depth < 8 || y.depth > 16 || y.step < 1 ||
      (deep && (!host_order || y.step % 2 != 0 || y.offset % 2 != 0)))
    return std::nullopt;
  const bool full = range == AVCOL_RANGE_JPEG || full_range_format(format);
  const std::uint32_t scale = 1u << (y.depth - 8);
  FrameConverter::Gray gray{full ? 0 : 16 * scale, full ? (256 * scale) - 1 : 235 * scale,
                            static_cast<std::uint32_t>(y.step)};
  return LumaPlane{deep ? FrameConverter::Layout::gray16 : FrameConverter::Layout::gray8, gray,
                   y.offset};
}

// About how much memory a decoded frame holds.
std::size_t frame_bytes(const AVFrame& f) {
  std::size_t bytes = 0;
  for (const AVBufferRef* b : f.buf)
    if (b != nullptr) bytes += b->size;
  for (int i = 0; i < f.nb_extended_buf; ++i) bytes += f.extended_buf[i]->size;
  return bytes;
}

AVPixelFormat pixel_format_of(FrameConverter::Layout layout) {
  switch (layout) {
    case FrameConverter::Layout::gray8: return AV_PIX_FMT_GRAY8;
    case FrameConverter::Layout::gray16: return AV_PIX_FMT_GRAY16;
    case FrameConverter::Layout::rgb24: return AV_PIX_FMT_RGB24;
    case FrameConverter::Layout::rgb48: return AV_PIX_FMT_RGB48;
  }
  return AV_PIX_FMT_RGB24;
}

}  // namespace

// Everything FFmpeg keeps for one open input.
//
// Damage is looked for while the input is read on from its start (after a
// move to a key frame, decoders complain of the references they lack): a
// packet the decoder refuses, a frame it marks as decoded with errors, a
// packet the demuxer marks as corrupt, and an error the decoder reports to
// the libraries' log about a packet. Which packet a complaint is about is
// known from the time stamp handed in with it (reordered_opaque, which the
// decoder's threads carry along with their packet). Such a packet is only
// suspected of damage until the input is read on past it; one that ends the
// input is where the file was cut.
struct MediaReader::Decoder {
  ~Decoder() { close(); }

  bool open(std::string& error);
  void close();
  // Decodes the next frame into `into`'s frame, with its time and what was
  // found damaged since the frame before; at the end of the input, says
  // whether the input was cut.
  Status decode(Ahead& into);
  // The stream's time stamp of the moment time_ns after the first frame.
  std::int64_t timestamp_of(std::uint64_t time_ns) const;
  // Moves the input to the key frame at or before time_ns; false when it
  // cannot, the input then where it was or nowhere known.
  bool seek(std::uint64_t time_ns);
  // Moves the input back to its first frame, damage looked for again as
  // after open(); false when it cannot.
  bool rewind();

  // what was opened
  std::string url;
  std::string device_format;
  // demuxer and decoder
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  int stream = -1;
  AVRational time_base{1, 1};
  std::uint64_t interval_ns = default_interval_ns;
  AVPacket* packet = nullptr;
  bool draining = false;  // the input has ended; the decoder is being emptied
  // time stamp of the first frame, kept when the input is opened again
  std::optional<std::int64_t> first_ts;
  std::atomic<std::uint64_t>* frames_decoded = nullptr;

  // The libraries' log: a decoder's error marks the packet it decodes.
  static void on_log(void* context, int level, const char* format, va_list arguments);
  // The time from the first frame's to `ts`, in nanoseconds.
  std::uint64_t ns_since_first(std::int64_t ts) const;
  // Damage at the packet of time stamp `ts` (AV_NOPTS_VALUE: not known;
  // the frame decoded next is taken).
  void suspect(std::int64_t ts);
  // Takes in what the decoder complained of since the last look.
  void take_complaints();
  // A packet after the suspected damage was read: it was damage.
  void confirm();
  void end_of_input(Ahead& into) const;

  // The length the container states, if it states one.
  std::optional<std::uint64_t> stated_ns;
  // damage, looked for while `watching`
  static constexpr std::int64_t no_complaint = std::numeric_limits<std::int64_t>::max();
  // the earliest time stamp complained of since the last look; set by the
  // decoder's threads
  std::atomic<std::int64_t> complaint_ts{no_complaint};
  bool watching = true;
  bool damage_unplaced = false;             // damage whose packet is not known
  std::optional<std::int64_t> suspect_ts;   // damage not yet read past
  std::optional<std::int64_t> damage_ts;    // damage read past, not yet handed out
  bool last_packet_corrupt = false;         // the packet last read was cut off or corrupt
  std::optional<std::uint64_t> last_frame_ns;  // the latest frame's time
};

void MediaReader::Decoder::on_log(void* context, int level, const char*, va_list) {
  // Messages are the reader's own: nothing is printed.
  if (context == nullptr || level > AV_LOG_ERROR) return;
  if (*static_cast<const AVClass* const*>(context) != avcodec_get_class()) return;
  const auto* codec = static_cast<const AVCodecContext*>(context);
  if (codec->opaque == nullptr) return;
#if LIBAVCODEC_VERSION_MAJOR < 60
  const std::int64_t ts = codec->reordered_opaque;
#else
  const std::int64_t ts = AV_NOPTS_VALUE;
#endif
  std::atomic<std::int64_t>& earliest = static_cast<Decoder*>(codec->opaque)->complaint_ts;
  std::int64_t seen = earliest.load();
  while (ts < seen && !earliest.compare_exchange_weak(seen, ts)) {
  }
}

std::uint64_t MediaReader::Decoder::ns_since_first(std::int64_t ts) const {
  const std::int64_t first = first_ts.value_or(0);
  const std::int64_t since = ts > first ? ts - first : 0;
  return static_cast<std::uint64_t>(av_rescale_q(since, time_base, AVRational{1, 1'000'000'000}));
}

void MediaReader::Decoder::suspect(std::int64_t ts) {
  if (!watching) return;
  if (ts == AV_NOPTS_VALUE) damage_unplaced = true;
  else if (!suspect_ts || ts < *suspect_ts) suspect_ts = ts;
}

void MediaReader::Decoder::take_complaints() {
  const std::int64_t ts = complaint_ts.exchange(no_complaint);
  if (ts != no_complaint) suspect(ts);
}

void MediaReader::Decoder::confirm() {
  if (!suspect_ts) return;
  if (!damage_ts || *suspect_ts < *damage_ts) damage_ts = suspect_ts;
  suspect_ts.reset();
}

void MediaReader::Decoder::end_of_input(Ahead& into) const {
  const std::uint64_t margin = std::max(cut_margin_ns, 3 * interval_ns);
  const std::uint64_t reached = last_frame_ns.value_or(0) + interval_ns;
  into.cut = last_packet_corrupt || (stated_ns && reached + margin < *stated_ns);
}

bool MediaReader::Decoder::open(std::string& error) {
  const AVInputFormat* input = nullptr;
  if (!device_format.empty()) {
#ifdef TRISNAP_HAVE_AVDEVICE
    if (!register_devices(error)) return false;
    input = av_find_input_format(device_format.c_str());
#endif
    if (input == nullptr) {
      error = "no input device format \"" + device_format + "\" in this build";
      return false;
    }
  }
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
  codec->opaque = this;     // for on_log()
  if (avcodec_parameters_to_context(codec, s->codecpar) < 0 ||
      avcodec_open2(codec, decoder, nullptr) < 0) {
    error = "its video cannot be decoded";
    return false;
  }
  format->streams[stream]->discard = AVDISCARD_DEFAULT;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;

  // The stated length: the stream's, else, for an input of this stream
  // alone, the container's (unless only guessed from the bit rate).
  stated_ns.reset();
  if (s->duration != AV_NOPTS_VALUE && s->duration > 0)
    stated_ns = static_cast<std::uint64_t>(
        av_rescale_q(s->duration, time_base, AVRational{1, 1'000'000'000}));
  if (s->nb_frames > 0)
    stated_ns = std::max(stated_ns.value_or(0), static_cast<std::uint64_t>(s->nb_frames) * interval_ns);
  if (!stated_ns && format->nb_streams == 1 && format->duration > 0 &&
      format->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
    stated_ns = static_cast<std::uint64_t>(format->duration) * (1'000'000'000 / AV_TIME_BASE);
  watching = true;
  damage_unplaced = false;
  suspect_ts.reset();
  damage_ts.reset();
  last_packet_corrupt = false;
  last_frame_ns.reset();
  complaint_ts.store(no_complaint);
  return true;
}

void MediaReader::Decoder::close() {
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  draining = false;
}

MediaReader::Status MediaReader::Decoder::decode(Ahead& into) {
  AVFrame* frame = into.frame;
  into.damage_ns.reset();
  int errors = 0;
  for (;;) {
    const int got = avcodec_receive_frame(codec, frame);
    if (got == 0) {
      if (frame->width <= 0 || frame->height <= 0) {
        av_frame_unref(frame);
        continue;
      }
      std::int64_t ts = frame->best_effort_timestamp;
      if (ts == AV_NOPTS_VALUE) ts = frame->pts;
      if (ts == AV_NOPTS_VALUE) ts = first_ts.value_or(0);
      if (!first_ts) first_ts = ts;
      into.time_ns = ns_since_first(ts);
      into.timestamp = ts;
      last_frame_ns = std::max(last_frame_ns.value_or(0), into.time_ns);
      take_complaints();
      if (frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0 ||
          std::exchange(damage_unplaced, false))
        suspect(ts);
      if (damage_ts) into.damage_ns = ns_since_first(*std::exchange(damage_ts, std::nullopt));
      frames_decoded->fetch_add(1, std::memory_order_relaxed);
      return Status::frame;
    }
    if (got == AVERROR_EOF) {
      end_of_input(into);
      return Status::end;
    }
    if (got != AVERROR(EAGAIN)) {
      suspect(AV_NOPTS_VALUE);
      if (++errors > max_errors_in_a_row) {
        into.error = "its video cannot be decoded";
        return Status::failed;
      }
    }
    if (draining) {
      if (got != AVERROR(EAGAIN)) continue;
      end_of_input(into);
      return Status::end;
    }
    const int read = av_read_frame(format, packet);
    if (read == AVERROR_EOF) {
      draining = true;
      avcodec_send_packet(codec, nullptr);
      continue;
    }
    if (read < 0) {
      if (read == AVERROR(EAGAIN)) continue;
      into.error = "cannot be read (" + describe(read) + ")";
      return Status::failed;
    }
    if (packet->stream_index == stream) {
      const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      take_complaints();
      last_packet_corrupt = (packet->flags & AV_PKT_FLAG_CORRUPT) != 0;
      if (last_packet_corrupt) suspect(ts);
      else confirm();
#if LIBAVCODEC_VERSION_MAJOR < 60
      codec->reordered_opaque = ts;  // for on_log()
#endif
      // A damaged packet is passed over, as players do; only a long run of
      // them ends the input.
      if (avcodec_send_packet(codec, packet) < 0) {
        suspect(ts);
        if (++errors > max_errors_in_a_row) {
          av_packet_unref(packet);
          into.error = "its video cannot be decoded";
          return Status::failed;
        }
      }
    }
    av_packet_unref(packet);
  }
}

std::int64_t MediaReader::Decoder::timestamp_of(std::uint64_t time_ns) const {
  const auto since = av_rescale_q_rnd(static_cast<std::int64_t>(time_ns),
                                      AVRational{1, 1'000'000'000}, time_base, AV_ROUND_DOWN);
  return first_ts.value_or(0) + since;
}

bool MediaReader::Decoder::seek(std::uint64_t time_ns) {
  if (format == nullptr || !first_ts) return false;
  if (av_seek_frame(format, stream, timestamp_of(time_ns), AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(codec);
  draining = false;
  // Decoders complain of the references a frame after a key frame lacks:
  // damage is looked for again once the input is read from its start.
  watching = false;
  damage_unplaced = false;
  suspect_ts.reset();
  damage_ts.reset();
  last_packet_corrupt = false;
  complaint_ts.store(no_complaint);
  return true;
}

bool MediaReader::Decoder::rewind() {
  if (!seek(0)) return false;
  watching = true;
  last_frame_ns.reset();
  return true;
}

// A frame's pixels in the layout its converter reads: the decoded frame
// itself when it is in that layout or its luma plane is read, else
// libswscale's conversion of it at the same size into a buffer of the
// picture's own, made again only when the size or format changes.
class MediaReader::MediaPicture final : public FrameReader::Picture {
 public:
  MediaPicture() : frame_(av_frame_alloc()) {}
  ~MediaPicture() override {
    av_frame_free(&frame_);
    sws_freeContext(scaler_);
    av_freep(&buffer_[0]);
  }
  MediaPicture(const MediaPicture&) = delete;
  MediaPicture& operator=(const MediaPicture&) = delete;

  // Takes over the decoded frame in `from`, to be converted by `converter`
  // from its first plane at byte `luma_offset`, or from libswscale's pixels
  // when there is none.
  void hold(AVFrame* from, std::shared_ptr<const FrameConverter> converter,
            std::optional<int> luma_offset) {
    av_frame_unref(frame_);
    av_frame_move_ref(frame_, from);
    converter_ref_ = std::move(converter);
    luma_offset_ = luma_offset;
  }

  void prepare() override;
  void release() override { av_frame_unref(frame_); }

 private:
  // What a picture that cannot be converted shows: black.
  void black() {
    static const FrameConverter one_pixel(1, 1, FrameConverter::Layout::gray8);
    static const std::uint8_t zero = 0;
    converter_ = &one_pixel;
    pixels_ = &zero;
    stride_ = 0;
  }

  AVFrame* frame_;
  std::shared_ptr<const FrameConverter> converter_ref_;
  std::optional<int> luma_offset_;
  SwsContext* scaler_ = nullptr;
  std::uint8_t* buffer_[4] = {};
  int buffer_stride_[4] = {};
  int buffer_width_ = 0, buffer_height_ = 0;
  AVPixelFormat buffer_format_ = AV_PIX_FMT_NONE;
};

void MediaReader::MediaPicture::prepare() {
  if (!converter_ref_ || frame_ == nullptr || frame_->data[0] == nullptr) return black();
  if (luma_offset_) {
    // The decoder's frame is held until the next take.
    converter_ = converter_ref_.get();
    pixels_ = frame_->data[0] + *luma_offset_;
    stride_ = frame_->linesize[0];
    bytes_ = frame_bytes(*frame_);
    return;
  }
  const AVPixelFormat source = static_cast<AVPixelFormat>(frame_->format);
  const AVPixelFormat target = pixel_format_of(converter_ref_->layout());
  converter_ = converter_ref_.get();
  const auto rows = static_cast<std::size_t>(frame_->height);
  if (source == target) {
    pixels_ = frame_->data[0];
    stride_ = frame_->linesize[0];
    bytes_ = static_cast<std::size_t>(std::abs(stride_)) * rows;
    return;
  }
  if (buffer_[0] == nullptr || buffer_width_ != frame_->width || buffer_height_ != frame_->height ||
      buffer_format_ != target) {
    av_freep(&buffer_[0]);
    buffer_width_ = buffer_height_ = 0;
    if (av_image_alloc(buffer_, buffer_stride_, frame_->width, frame_->height, target, 32) < 0) {
      buffer_[0] = nullptr;
      return black();
    }
    buffer_width_ = frame_->width;
    buffer_height_ = frame_->height;
    buffer_format_ = target;
  }
  scaler_ = sws_getCachedContext(scaler_, frame_->width, frame_->height, source, frame_->width,
                                 frame_->height, target, SWS_POINT, nullptr, nullptr, nullptr);
  if (scaler_ == nullptr || sws_scale(scaler_, frame_->data, frame_->linesize, 0, frame_->height,
                                      buffer_, buffer_stride_) != frame_->height)
    return black();
  // The decoder's buffers go back to it at once.
  av_frame_unref(frame_);
  pixels_ = buffer_[0];
  stride_ = buffer_stride_[0];
  bytes_ = static_cast<std::size_t>(stride_) * rows;
}

MediaReader::MediaReader(std::unique_ptr<Decoder> decoder) : decoder_(std::move(decoder)) {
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
  av_log_set_callback(&Decoder::on_log);
  auto decoder = std::make_unique<Decoder>();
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
    const AVFrame& f = *slot->frame;
    if (!converter_ || converter_->width() != static_cast<std::uint32_t>(f.width) ||
        converter_->height() != static_cast<std::uint32_t>(f.height) ||
        converter_format_ != f.format || converter_range_ != f.color_range) {
      const auto width = static_cast<std::uint32_t>(f.width);
      const auto height = static_cast<std::uint32_t>(f.height);
      const auto format = static_cast<AVPixelFormat>(f.format);
      const std::optional<LumaPlane> luma = luma_plane(format, f.color_range);
      converter_ =
          luma ? std::make_shared<const FrameConverter>(width, height, luma->layout, luma->gray)
               : std::make_shared<const FrameConverter>(width, height, layout_for(format));
      converter_format_ = f.format;
      converter_range_ = f.color_range;
      if (luma)
        converter_luma_offset_ = luma->offset;
      else
        converter_luma_offset_.reset();
    }
    static_cast<MediaPicture&>(picture).hold(slot->frame, converter_, converter_luma_offset_);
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
