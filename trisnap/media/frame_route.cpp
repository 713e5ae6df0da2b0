#include "media/frame_route.h"

#include <bit>
#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

namespace host {

namespace {

// The layout FrameConverter reads for frames of a pixel format that are not
// read by their luma plane: gray for gray formats, R G B for everything
// else, 16 bits when the format has more than 8.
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

}  // namespace

AVPixelFormat pixel_format_of(FrameConverter::Layout layout) {
  switch (layout) {
    case FrameConverter::Layout::gray8: return AV_PIX_FMT_GRAY8;
    case FrameConverter::Layout::gray16: return AV_PIX_FMT_GRAY16;
    case FrameConverter::Layout::rgb24: return AV_PIX_FMT_RGB24;
    case FrameConverter::Layout::rgb48: return AV_PIX_FMT_RGB48;
  }
  return AV_PIX_FMT_RGB24;
}

void FrameRoute::fit(const AVFrame& f) {
  if (converter_ && converter_->width() == static_cast<std::uint32_t>(f.width) &&
      converter_->height() == static_cast<std::uint32_t>(f.height) && format_ == f.format &&
      range_ == f.color_range)
    return;
  const auto width = static_cast<std::uint32_t>(f.width);
  const auto height = static_cast<std::uint32_t>(f.height);
  const auto format = static_cast<AVPixelFormat>(f.format);
  const std::optional<LumaPlane> luma = luma_plane(format, f.color_range);
  converter_ = luma ? std::make_shared<const FrameConverter>(width, height, luma->layout, luma->gray)
                    : std::make_shared<const FrameConverter>(width, height, layout_for(format));
  format_ = f.format;
  range_ = f.color_range;
  if (luma)
    luma_offset_ = luma->offset;
  else
    luma_offset_.reset();
}

}  // namespace host
