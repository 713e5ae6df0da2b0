// The media module: the readers of media_readers.h in a shared library of
// their own, trisnap_media.so, that links FFmpeg's libraries so the program
// does not have to. It is loaded the first time a scene needs it, and only
// from a folder fixed relative to the running executable, found through
// /proc/self/exe (beside it, else ../lib/trisnap/ as installed): never from
// a path the environment or the current folder gives, which would let
// whoever controls them choose what the program runs.
// Once loaded it stays for the rest of the process, as the readers it made
// still run its code.
#pragma once

#include <string>

#include "media/media_readers.h"

namespace host {

// The module's readers, or null with what is missing in `missing`, worded
// to follow "... need " ("FFmpeg's libraries through the media module,
// which cannot be loaded: libavcodec.so.61: cannot open shared object
// file: ..."). The module is loaded once; later calls give the same answer.
const MediaReaders* load_media_module(std::string& missing);

}  // namespace host
