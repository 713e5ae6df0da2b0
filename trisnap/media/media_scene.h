// Scenes from outside the emulated PC, for the values of TRISNAP_SCENE that
// the emulator does not read itself (it reads binary PGM and PPM files):
//   v4l2:DEVICE   a camera (libavdevice), at the camera's own rate and size;
//   FILE          any other picture or video FFmpeg's libraries decode.
// Their frames come from the readers of media_readers.h, which the program
// loads with the media module (media_module.h) when such a scene is named.
// A picture is a still scene, exactly as a PGM of the same pixels; a video
// plays by its presentation times on the emulated clock (video_playback.h);
// a camera is read on its own thread into the latest-frame slot
// (camera_feed.h). All of them are opened, and their first frame decoded,
// before the run begins, so a bad one ends the run before anything is shown.
#pragma once

#include <memory>
#include <string>

#include "emulator/scene.h"

namespace host {

struct MediaReaders;

// `missing` in a build without FFmpeg's libraries.
inline constexpr const char* build_lacks_media = "FFmpeg's libraries, which this build lacks";

// Whether `name` is for open_media_scene: a camera, or a file that exists
// and does not begin like a binary PGM or PPM.
bool names_media_scene(const std::string& name);

// The scene `name` names, its frames read by `readers`; null with one line
// in error ("scene file NAME: ..." or "camera DEVICE: ...") when it cannot be
// had. Without readers the line says the scene needs `missing`.
std::unique_ptr<emulator::Scene> open_media_scene(const std::string& name,
                                                  const MediaReaders* readers,
                                                  const std::string& missing, std::string& error);

// The scene TRISNAP_SCENE names, as the program opens it: the one place that
// tells the kinds apart. A camera, or a file that names_media_scene takes,
// is opened by open_media_scene with the readers of the media module,
// loaded the first time; anything else is the machine's own scene
// (emulator::Machine::own_scene). A build without FFmpeg's libraries has no
// module; this and the next say what the build lacks.
std::unique_ptr<emulator::Scene> open_scene(const std::string& name, std::string& error);

// open_media_scene with the readers linked into the calling program, as
// tests and benches do (they link trisnap_media_readers, which defines it).
std::unique_ptr<emulator::Scene> open_media_scene(const std::string& name, std::string& error);

}  // namespace host
