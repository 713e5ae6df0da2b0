// The way from a decoded frame to the camera's samples: FrameConverter reads
// the luma plane of a Y'CbCr frame straight from the decoder's first plane,
// with the levels of the frame's range; any other frame it reads as gray or
// R G B pixels, in the frame's pixel format when that is the layout, else in
// libswscale's conversion of it (media_picture.h).
#pragma once

#include <memory>
#include <optional>

extern "C" {
#include <libavutil/pixfmt.h>
}

#include "media/frame_converter.h"

struct AVFrame;

namespace host {

// The pixel format of a layout, for libswscale.
AVPixelFormat pixel_format_of(FrameConverter::Layout layout);

// The converter for frames of the last size, format and range seen, and
// where it reads their luma in the first plane (none: libswscale's pixels).
class FrameRoute {
 public:
  // Makes the route for `frame` unless the last one fits it.
  void fit(const AVFrame& frame);

  const std::shared_ptr<const FrameConverter>& converter() const { return converter_; }
  std::optional<int> luma_offset() const { return luma_offset_; }

 private:
  std::shared_ptr<const FrameConverter> converter_;
  int format_ = -1;
  int range_ = -1;
  std::optional<int> luma_offset_;
};

}  // namespace host
