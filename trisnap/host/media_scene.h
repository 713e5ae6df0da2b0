// Scenes from outside the emulated PC, for the values of TRISNAP_SCENE that
// the emulator does not read itself (it reads binary PGM and PPM files):
//   v4l2:DEVICE   a camera (libavdevice), at the camera's own rate and size;
//   FILE          any other picture or video FFmpeg's libraries decode.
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

// Whether `name` is for open_media_scene: a camera, or a file that exists
// and does not begin like a binary PGM or PPM.
bool names_media_scene(const std::string& name);

// The scene `name` names; null with one line in error ("scene file NAME:
// ..." or "camera DEVICE: ...") when it cannot be had, among others when
// this build lacks the libraries it needs.
std::unique_ptr<emulator::Scene> open_media_scene(const std::string& name, std::string& error);

}  // namespace host
