// A source of scene frames in presentation order: a decoded image or video
// file, or a camera.
//
// A frame comes in two steps. take() reads the next frame from the input into
// a Picture, in order, on one thread at a time; the picture's prepare() then
// makes from it the pixels its FrameConverter reads (the decoder's own pixels
// when they are in such a layout already), on any thread. From those pixels
// the camera's samples are made, the whole frame at once (next()) or column
// by column as the digitizer needs them (video_playback.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace host {

class FrameConverter;

class FrameReader {
 public:
  enum class Status { frame, end, failed };

  // A frame taken from the input; made by the reader it is used with, and
  // reused frame after frame.
  class Picture {
   public:
    virtual ~Picture() = default;
    // Makes the pixels of the frame last taken into this picture; after it
    // converter(), pixels() and stride() describe them, until the next take.
    virtual void prepare() = 0;
    // Gives the decoder back what the picture holds of its own once the
    // pixels are no longer read: they are gone until the next take. On any
    // thread.
    virtual void release() {}

    const FrameConverter& converter() const { return *converter_; }
    const std::uint8_t* pixels() const { return pixels_; }
    std::ptrdiff_t stride() const { return stride_; }
    // About how much memory the picture's pixels take.
    std::size_t bytes() const { return bytes_; }

   protected:
    const FrameConverter* converter_ = nullptr;
    const std::uint8_t* pixels_ = nullptr;
    std::ptrdiff_t stride_ = 0;
    std::size_t bytes_ = 0;
  };

  FrameReader() = default;
  // A copy reads on its own: it makes its own picture for next().
  FrameReader(const FrameReader&) {}
  FrameReader& operator=(const FrameReader&) { return *this; }
  virtual ~FrameReader() = default;

  virtual std::unique_ptr<Picture> make_picture() = 0;

  // Reads the next frame into picture and its presentation time in
  // nanoseconds after the first frame's; at the end of the input `end`; on
  // failure `failed` with a message in error.
  virtual Status take(Picture& picture, std::uint64_t& time_ns, std::string& error) = 0;

  // Starts again at the first frame; false with a message when it cannot.
  virtual bool rewind(std::string& error) = 0;

  // Moves to the frame shown at time_ns after the first frame's: the next
  // frame taken is the last whose presentation time is at or before it (the
  // last of the input when time_ns is past its end), then those after it.
  // A file is read on from the key frame before that moment, or from where
  // it is when that is no further back; frames before it are decoded but
  // never prepared. False when the input cannot move (a camera); it then
  // goes on where it was.
  virtual bool seek(std::uint64_t time_ns) = 0;

  // What the input showed of damage on the way to the frame last taken: the
  // presentation time, after the first frame's, of the first packet the
  // decoder found damaged since the frame taken before it; none when all
  // was sound. The input was read on past the damage.
  virtual std::optional<std::uint64_t> damage_ns() const { return std::nullopt; }
  // Once take() has given `end`: whether the input ended before its end, a
  // file cut short (its last packet cut off, or less than the length its
  // container states).
  virtual bool cut_short() const { return false; }

  // How long one frame is shown by the input's frame rate, for the last
  // frame of a file and for frames without a time.
  virtual std::uint64_t frame_interval_ns() const = 0;

  // The next frame as the camera's 640 x 480 samples
  // (FrameConverter::frame_samples bytes), all made at once.
  Status next(std::uint8_t* samples, std::uint64_t& time_ns, std::string& error);

 private:
  std::unique_ptr<Picture> own_picture_;  // next()'s picture
};

}  // namespace host
