/*
 * Writes graphics frames to numbered files, skipping text and empty frames without using up a
 * number; a failed dump does use one, so the numbering can have gaps.
 */
#include "host/screen_dump.h"

#include <cstdio>
#include <filesystem>

#include "platform/interfaces/note.h"

namespace host {

std::string ScreenDump::next_path() const {
  char name[32];
  std::snprintf(name, sizeof name, "screen-%03d.ppm", next_);
  return (std::filesystem::path(directory_) / name).string();
}

void ScreenDump::write(const Frame& frame) {
  if (frame.text || frame.width <= 0 || frame.height <= 0) return;
  const std::string path = next_path();
  ++next_;
  std::error_code ignored;
  std::filesystem::create_directories(directory_, ignored);
  bool ok = false;
  if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fprintf(f, "P6\n%d %d\n255\n", frame.width, frame.height);
    ok = std::fwrite(frame.rgb.data(), 1, frame.rgb.size(), f) == frame.rgb.size();
    // Closes first so that a short write still releases the file; the close flushes buffered bytes
    // and can itself fail.
    ok = std::fclose(f) == 0 && ok;
  }
  if (!ok && !failed_) {
    failed_ = true;
    platform::say(platform::plain_note("screen dump " + path +
                                       " could not be written; the run goes on"));
  }
}

}  // namespace host
