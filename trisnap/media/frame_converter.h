// Turns a decoded picture of any size into the camera's 640 x 480 frame of
// 6-bit samples, by the scene rule (emulator/scene_rule.h).
//
// A converter is made once for a picture size and layout: it holds the
// source byte offset of every frame column, the source row of every frame
// row and, per colour component, the luminance of each component value. A
// conversion is then one table look-up per component for each of the
// 307,200 samples; it allocates nothing.
//
// A gray source is a luminance per pixel between a black and a white value:
// a gray picture spans its components' whole range, one after the other; the
// luma plane of a Y'CbCr picture (R' G' B' weighted 0.299, 0.587, 0.114, the
// scene rule's luminance) spans 16 to 235 in the video range, times 2^(bits
// - 8) for deeper components, and in a packed layout lies among the chroma
// components.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace host {

class FrameConverter {
 public:
  // How the source's pixels lie in a row: 8-bit gray, 16-bit gray, 8-bit
  // R G B, 16-bit R G B; 16-bit values in the host's byte order.
  enum class Layout { gray8, gray16, rgb24, rgb48 };

  static constexpr std::size_t frame_samples = 640 * 480;

  // How gray values lie: the value of black and of white (values outside
  // are black or white), and the bytes from one pixel to the next.
  struct Gray {
    std::uint32_t black;
    std::uint32_t white;
    std::uint32_t pixel_bytes;
  };

  // A source whose values span the whole range of its components, packed.
  FrameConverter(std::uint32_t width, std::uint32_t height, Layout layout);
  // A gray source (gray8 or gray16) whose values lie as `gray` says.
  FrameConverter(std::uint32_t width, std::uint32_t height, Layout layout, Gray gray);

  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  Layout layout() const { return layout_; }

  // Converts the picture whose row r starts at source + r * stride into
  // frame_samples samples, row by row, at out.
  void convert(const std::uint8_t* source, std::ptrdiff_t stride, std::uint8_t* out) const {
    convert_columns(source, stride, 0, frame_width, out);
  }

  // The same for frame columns first to last - 1 only: the samples of those
  // columns in the frame at out, the others left as they are.
  void convert_columns(const std::uint8_t* source, std::ptrdiff_t stride, int first, int last,
                       std::uint8_t* out) const;

 private:
  static constexpr int frame_width = 640;

  template <typename Component, std::uint32_t maxval>
  void convert_rgb(const std::uint8_t* source, std::ptrdiff_t stride, int first, int last,
                   std::uint8_t* out) const;
  template <typename Component>
  void convert_gray(const std::uint8_t* source, std::ptrdiff_t stride, int first, int last,
                    std::uint8_t* out) const;

  std::uint32_t width_;
  std::uint32_t height_;
  Layout layout_;
  // sampling grid
  std::vector<std::uint32_t> column_offset_;  // 640 byte offsets within a source row
  std::vector<std::uint32_t> source_row_;     // 480 source rows, each < height
  // component tables, 256 or 65,536 entries each
  std::vector<std::uint32_t> red_, green_, blue_;  // weight * value (thousandths)
  std::vector<std::uint8_t> gray_;                 // the sample of a gray value
};

}  // namespace host
