// The readers of pictures, videos and cameras that decode through FFmpeg's
// libraries (media_reader_ffmpeg.h), handed over as one table of functions.
//
// The program itself never links those libraries: they pull dozens of
// others in and would make every run start slower, whatever its scene. The
// readers live in the media module, trisnap_media.so beside the program,
// which is loaded the first time a scene needs it (media_module.h); tests
// and benches may link the same readers in directly (trisnap_media_readers).
// Either way the table comes from trisnap_media_readers().
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "media/frame_reader.h"

namespace host {

struct MediaReaders {
  // Changes with every change of this table or of FrameReader, so that a
  // module of another build is refused rather than called wrongly.
  static constexpr std::uint32_t current_version = 3;

  std::uint32_t version;  // current_version of the build that made the table; first, always
  // Opens url as a file, or as a device when device_format names an input
  // device format; null and a one-line message in error when it cannot be
  // read as a picture or video.
  std::unique_ptr<FrameReader> (*open)(const std::string& url, const std::string& device_format,
                                       std::string& error);
  bool cameras;  // whether input devices can be opened (built with libavdevice)
};

// The name the module exports the table under.
inline constexpr const char* media_readers_entry = "trisnap_media_readers";

}  // namespace host

// The readers' table; valid for as long as the process runs.
extern "C" const host::MediaReaders* trisnap_media_readers();
