/*
 * Makes a whole frame of samples in one call by running take(), prepare() and the converter over
 * one reused picture.
 */
#include "media/frame_reader.h"

#include "media/frame_converter.h"

namespace host {

FrameReader::Status FrameReader::next(std::uint8_t* samples, std::uint64_t& time_ns,
                                      std::string& error) {
  // Made on first use, because a base constructor cannot reach the derived make_picture().
  if (!own_picture_) own_picture_ = make_picture();
  const Status status = take(*own_picture_, time_ns, error);
  // At the end or on failure samples is left untouched.
  if (status != Status::frame) return status;
  own_picture_->prepare();
  own_picture_->converter().convert(own_picture_->pixels(), own_picture_->stride(), samples);
  return status;
}

}  // namespace host
