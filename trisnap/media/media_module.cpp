#include "media/media_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace host {
namespace {

// The module's file name, and the folders it is looked for in, relative to
// the executable's: beside it (as the build leaves it), then where an
// installed program's module lies (../lib/trisnap/ from bin/).
constexpr const char* module_file = TRISNAP_MEDIA_MODULE;
constexpr const char* module_folders[] = {"", TRISNAP_MEDIA_MODULE_INSTALLED};

struct Loaded {
  const MediaReaders* readers = nullptr;
  std::string why;  // why there are none
};

// The folder the running executable lies in, with its final '/'; empty with
// the reason in why when it cannot be told.
std::string executable_folder(std::string& why) {
  std::vector<char> path(256);
  for (;;) {
    const ssize_t got = readlink("/proc/self/exe", path.data(), path.size());
    if (got < 0) {
      why = std::string("the program's own path cannot be read (") + std::strerror(errno) + ")";
      return {};
    }
    if (static_cast<std::size_t>(got) < path.size()) {
      const std::string exe(path.data(), static_cast<std::size_t>(got));
      return exe.substr(0, exe.rfind('/') + 1);
    }
    path.resize(path.size() * 2);
  }
}

Loaded load() {
  Loaded loaded;
  const std::string folder = executable_folder(loaded.why);
  if (folder.empty()) return loaded;
  // The module is loaded from the first of the folders that holds it; when
  // none does, the reason names every place looked at.
  std::string path;
  void* handle = nullptr;
  std::string absent;
  for (const char* place : module_folders) {
    path = folder + place + module_file;
    // An absolute path: the loader does not search for it.
    handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle != nullptr) break;
    const char* error = dlerror();
    const std::string why = error != nullptr ? error : path + ": cannot be loaded";
    if (access(path.c_str(), F_OK) == 0 || errno != ENOENT) {
      loaded.why = why;
      return loaded;
    }
    absent += (absent.empty() ? "" : "; ") + why;
  }
  if (handle == nullptr) {
    loaded.why = absent;
    return loaded;
  }
  using Entry = const MediaReaders* (*)();
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, media_readers_entry));
  const MediaReaders* readers = entry != nullptr ? entry() : nullptr;
  if (readers == nullptr) {
    loaded.why = path + " has no " + media_readers_entry;
  } else if (readers->version != MediaReaders::current_version) {
    loaded.why = path + " is of another build (interface " + std::to_string(readers->version) +
                 ", this program's is " + std::to_string(MediaReaders::current_version) + ")";
  } else {
    loaded.readers = readers;
    return loaded;
  }
  dlclose(handle);
  return loaded;
}

}  // namespace

const MediaReaders* load_media_module(std::string& missing) {
  static const Loaded loaded = load();
  if (loaded.readers == nullptr)
    missing = "FFmpeg's libraries through the media module, which cannot be loaded: " + loaded.why;
  return loaded.readers;
}

}  // namespace host
