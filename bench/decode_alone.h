// The decoder alone: libavcodec decoding a file's best video stream with as
// many threads as the scene's reader gives it (thread count 0: as many as the
// decoder can use on the processors the process may run on), the frames
// dropped as they come, the file read again from its start at its end as the
// scene does.
#pragma once

#include <chrono>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace bench {

// The time in ms that decoding `frames` frames of path takes once the
// decoder is open; negative when fewer came out.
inline double decode_frames_ms(const std::string& path, long frames) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return -1;
  double ms = -1;
  const AVCodec* decoder = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  const int stream = avformat_find_stream_info(format, nullptr) < 0
                         ? -1
                         : av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (stream >= 0 && (codec = avcodec_alloc_context3(decoder)) != nullptr &&
      avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) >= 0) {
    codec->thread_count = 0;
    if (avcodec_open2(codec, decoder, nullptr) >= 0) {
      const auto start = std::chrono::steady_clock::now();
      long got = 0;
      bool input = true;
      while (got < frames) {
        const int rc = avcodec_receive_frame(codec, frame);
        if (rc == 0) {
          ++got;
          av_frame_unref(frame);
          continue;
        }
        if (rc == AVERROR_EOF) {
          // At the end: from the start again.
          if (av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD) < 0) break;
          avcodec_flush_buffers(codec);
          input = true;
          continue;
        }
        if (rc != AVERROR(EAGAIN) || !input) break;
        if (av_read_frame(format, packet) < 0) {
          input = false;
          avcodec_send_packet(codec, nullptr);
          continue;
        }
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
      }
      if (got == frames)
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                 .count();
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&codec);
  avformat_close_input(&format);
  return ms;
}

}  // namespace bench
