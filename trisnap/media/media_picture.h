// A decoded frame's pixels in the layout its converter reads: the decoded
// frame itself when it is in that layout or its luma plane is read, else
// libswscale's conversion of it at the same size into a buffer of the
// picture's own, made again only when the size or format changes.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "media/frame_reader.h"

struct AVFrame;
struct SwsContext;

namespace host {

class FrameConverter;

class MediaPicture final : public FrameReader::Picture {
 public:
  MediaPicture();
  ~MediaPicture() override;
  MediaPicture(const MediaPicture&) = delete;
  MediaPicture& operator=(const MediaPicture&) = delete;

  // Takes over the decoded frame in `from`, to be converted by `converter`
  // from its first plane at byte `luma_offset`, or from libswscale's pixels
  // when there is none.
  void hold(AVFrame* from, std::shared_ptr<const FrameConverter> converter,
            std::optional<int> luma_offset);

  void prepare() override;
  void release() override;

 private:
  // What a picture that cannot be converted shows: black.
  void black();

  AVFrame* frame_;
  std::shared_ptr<const FrameConverter> converter_ref_;
  std::optional<int> luma_offset_;
  SwsContext* scaler_ = nullptr;
  std::uint8_t* buffer_[4] = {};
  int buffer_stride_[4] = {};
  int buffer_width_ = 0, buffer_height_ = 0;
  AVPixelFormat buffer_format_ = AV_PIX_FMT_NONE;
};

}  // namespace host
