#include "media/media_reader_ffmpeg.h"
#include "media/media_readers.h"

namespace {

std::unique_ptr<host::FrameReader> open_reader(const std::string& url,
                                               const std::string& device_format,
                                               std::string& error) {
  return host::MediaReader::open(url, device_format, error);
}

}  // namespace

// The one symbol the media module exports; everything else in it is hidden.
extern "C" __attribute__((visibility("default"))) const host::MediaReaders*
trisnap_media_readers() {
  static const host::MediaReaders readers{host::MediaReaders::current_version, open_reader,
                                          host::MediaReader::devices_supported()};
  return &readers;
}
