#include "media/media_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#ifdef TRISNAP_HAVE_AVDEVICE
#include <libavdevice/version.h>
#endif
}

#ifdef TRISNAP_HAVE_AVDEVICE
#include <dlfcn.h>
#endif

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
// The range the frame interval is kept in.
constexpr std::uint64_t min_interval_ns = 1'000'000;
constexpr std::uint64_t max_interval_ns = 10'000'000'000;

constexpr const char* undecodable = "not a picture or video that can be decoded";

std::string describe(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

// The length the container states, if it states one: the stream's, else,
// for an input of this stream alone, the container's (unless only guessed
// from the bit rate).
std::optional<std::uint64_t> stated_length_ns(const AVFormatContext& format, const AVStream& s,
                                              std::uint64_t interval_ns) {
  std::optional<std::uint64_t> stated_ns;
  if (s.duration != AV_NOPTS_VALUE && s.duration > 0)
    stated_ns = static_cast<std::uint64_t>(
        av_rescale_q(s.duration, s.time_base, AVRational{1, 1'000'000'000}));
  if (s.nb_frames > 0)
    stated_ns = std::max(stated_ns.value_or(0), static_cast<std::uint64_t>(s.nb_frames) * interval_ns);
  if (!stated_ns && format.nb_streams == 1 && format.duration > 0 &&
      format.duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
    stated_ns = static_cast<std::uint64_t>(format.duration) * (1'000'000'000 / AV_TIME_BASE);
  return stated_ns;
}

}  // namespace

std::uint64_t MediaDecoder::ns_since_first(std::int64_t ts) const {
  const std::int64_t first = first_ts.value_or(0);
  const std::int64_t since = ts > first ? ts - first : 0;
  return static_cast<std::uint64_t>(av_rescale_q(since, time_base, AVRational{1, 1'000'000'000}));
}

bool MediaDecoder::open(std::string& error) {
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
  codec->opaque = &watch;   // for DamageWatch::on_log()
  if (avcodec_parameters_to_context(codec, s->codecpar) < 0 ||
      avcodec_open2(codec, decoder, nullptr) < 0) {
    error = "its video cannot be decoded";
    return false;
  }
  format->streams[stream]->discard = AVDISCARD_DEFAULT;
  for (unsigned i = 0; i < format->nb_streams; ++i)
    if (static_cast<int>(i) != stream) format->streams[i]->discard = AVDISCARD_ALL;

  watch.start(stated_length_ns(*format, *s, interval_ns));
  return true;
}

void MediaDecoder::close() {
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  draining = false;
}

FrameReader::Status MediaDecoder::decode(DecodedFrame& into) {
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
      const bool marked =
          frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT) != 0;
      if (const auto damage_ts = watch.frame(ts, into.time_ns, marked))
        into.damage_ns = ns_since_first(*damage_ts);
      frames_decoded->fetch_add(1, std::memory_order_relaxed);
      return FrameReader::Status::frame;
    }
    if (got == AVERROR_EOF) {
      into.cut = watch.cut(interval_ns);
      return FrameReader::Status::end;
    }
    if (got != AVERROR(EAGAIN)) {
      watch.suspect(AV_NOPTS_VALUE);
      if (++errors > max_errors_in_a_row) {
        into.error = "its video cannot be decoded";
        return FrameReader::Status::failed;
      }
    }
    if (draining) {
      if (got != AVERROR(EAGAIN)) continue;
      into.cut = watch.cut(interval_ns);
      return FrameReader::Status::end;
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
      return FrameReader::Status::failed;
    }
    if (packet->stream_index == stream) {
      const std::int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
      watch.packet(ts, (packet->flags & AV_PKT_FLAG_CORRUPT) != 0);
#if LIBAVCODEC_VERSION_MAJOR < 60
      codec->reordered_opaque = ts;  // for DamageWatch::on_log()
#endif
      // A damaged packet is passed over, as players do; only a long run of
      // them ends the input.
      if (avcodec_send_packet(codec, packet) < 0) {
        watch.suspect(ts);
        if (++errors > max_errors_in_a_row) {
          av_packet_unref(packet);
          into.error = "its video cannot be decoded";
          return FrameReader::Status::failed;
        }
      }
    }
    av_packet_unref(packet);
  }
}

std::int64_t MediaDecoder::timestamp_of(std::uint64_t time_ns) const {
  const auto since = av_rescale_q_rnd(static_cast<std::int64_t>(time_ns),
                                      AVRational{1, 1'000'000'000}, time_base, AV_ROUND_DOWN);
  return first_ts.value_or(0) + since;
}

bool MediaDecoder::seek(std::uint64_t time_ns) {
  if (format == nullptr || !first_ts) return false;
  if (av_seek_frame(format, stream, timestamp_of(time_ns), AVSEEK_FLAG_BACKWARD) < 0) return false;
  avcodec_flush_buffers(codec);
  draining = false;
  // Decoders complain of the references a frame after a key frame lacks:
  // damage is looked for again once the input is read from its start.
  watch.moved();
  return true;
}

bool MediaDecoder::rewind() {
  if (!seek(0)) return false;
  watch.from_start();
  return true;
}

}  // namespace host
