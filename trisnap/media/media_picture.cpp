/*
 * Turns a held decoder frame into a pixel pointer, a stride and the converter that reads them.
 * prepare() takes the first source that fits: the frame's luma plane, its own pixels, or a
 * libswscale copy in buffer_; failing these, one black pixel. hold() and release() drop the frame
 * pixels_ may point into, so prepare() must run again before pixels are read.
 */
#include "media/media_picture.h"

#include <cstdlib>
#include <utility>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include "media/frame_converter.h"
#include "media/frame_route.h"

namespace host {

namespace {

// About how much memory a decoded frame holds.
std::size_t frame_bytes(const AVFrame& f) {
  std::size_t bytes = 0;
  for (const AVBufferRef* b : f.buf)
    if (b != nullptr) bytes += b->size;
  for (int i = 0; i < f.nb_extended_buf; ++i) bytes += f.extended_buf[i]->size;
  return bytes;
}

}  // namespace

MediaPicture::MediaPicture() : frame_(av_frame_alloc()) {}

MediaPicture::~MediaPicture() {
  av_frame_free(&frame_);
  sws_freeContext(scaler_);
  av_freep(&buffer_[0]);
}

void MediaPicture::hold(AVFrame* from, std::shared_ptr<const FrameConverter> converter,
                        std::optional<int> luma_offset) {
  // av_frame_move_ref overwrites its destination without freeing it, so the old references go
  // first.
  av_frame_unref(frame_);
  av_frame_move_ref(frame_, from);
  converter_ref_ = std::move(converter);
  luma_offset_ = luma_offset;
}

void MediaPicture::release() { av_frame_unref(frame_); }

void MediaPicture::black() {
  static const FrameConverter one_pixel(1, 1, FrameConverter::Layout::gray8);
  static const std::uint8_t zero = 0;
  converter_ = &one_pixel;
  pixels_ = &zero;
  stride_ = 0;
}

void MediaPicture::prepare() {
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
  // Taken now because the unref after scaling resets the frame's height.
  const auto rows = static_cast<std::size_t>(frame_->height);
  if (source == target) {
    pixels_ = frame_->data[0];
    stride_ = frame_->linesize[0];
    // FFmpeg allows negative strides for bottom-up pictures: -640 over 480 rows counts as 307,200
    // bytes.
    bytes_ = static_cast<std::size_t>(std::abs(stride_)) * rows;
    return;
  }
  if (buffer_[0] == nullptr || buffer_width_ != frame_->width || buffer_height_ != frame_->height ||
      buffer_format_ != target) {
    av_freep(&buffer_[0]);
    buffer_width_ = buffer_height_ = 0;
    // Rows are aligned to 32 bytes, so the stride can exceed the row's pixels: 100 gray pixels
    // take 128 bytes.
    if (av_image_alloc(buffer_, buffer_stride_, frame_->width, frame_->height, target, 32) < 0) {
      buffer_[0] = nullptr;
      return black();
    }
    buffer_width_ = frame_->width;
    buffer_height_ = frame_->height;
    buffer_format_ = target;
  }
  // Reuses the context while the parameters match, else frees it and returns another, so the
  // result must replace scaler_.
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

}  // namespace host
