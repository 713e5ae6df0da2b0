// open_media_scene for programs that link the readers in rather than load
// the media module: tests and benches, which need no module beside them.
#include "media/media_readers.h"
#include "media/media_scene.h"

namespace host {

std::unique_ptr<emulator::Scene> open_media_scene(const std::string& name, std::string& error) {
#ifdef TRISNAP_HAVE_FFMPEG
  return open_media_scene(name, trisnap_media_readers(), "", error);
#else
  return open_media_scene(name, nullptr, build_lacks_media, error);
#endif
}

}  // namespace host
