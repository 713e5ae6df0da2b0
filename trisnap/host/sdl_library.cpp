/*
 * Fills a table of function pointers from a shared library opened at run time. load_sdl runs load
 * once and keeps its result in a static; load opens the first library name that works and has find
 * look up one symbol after another. The error string carries the outcome: load_sdl hands out the
 * table when it is empty, and otherwise returns null with the text in note.
 */
#include "host/sdl_library.h"

#include <dlfcn.h>

namespace host {
namespace {

// The toolkit's run-time name, and the development link as a fallback.
constexpr const char* library_names[] = {"libSDL2-2.0.so.0", "libSDL2.so"};

struct Loaded {
  SdlLibrary library{};
  std::string error;  // empty once every function was found
};

template <typename Function>
bool find(void* handle, const char* name, Function& function, std::string& error) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    error = std::string("the window library lacks ") + name;
    return false;
  }
  function = reinterpret_cast<Function>(symbol);
  return true;
}

Loaded load() {
  Loaded loaded;
  void* handle = nullptr;
  // RTLD_NOW resolves the library's own undefined functions here, so an incomplete installation
  // makes the load fail instead of a later call.
  for (const char* name : library_names)
    if ((handle = dlopen(name, RTLD_NOW | RTLD_LOCAL)) != nullptr) break;
  if (handle == nullptr) {
    const char* why = dlerror();
    loaded.error = std::string("cannot load the window library: ") + (why != nullptr ? why : "");
    return loaded;
  }
  SdlLibrary& l = loaded.library;
  std::string& e = loaded.error;
  // The chain stops at the first missing function, so the error names that one and later pointers
  // stay null.
  const bool all = find(handle, "SDL_InitSubSystem", l.InitSubSystem, e) &&
                   find(handle, "SDL_QuitSubSystem", l.QuitSubSystem, e) &&
                   find(handle, "SDL_GetError", l.GetError, e) &&
                   find(handle, "SDL_SetHint", l.SetHint, e) &&
                   find(handle, "SDL_GetCurrentVideoDriver", l.GetCurrentVideoDriver, e) &&
                   find(handle, "SDL_CreateWindow", l.CreateWindow, e) &&
                   find(handle, "SDL_DestroyWindow", l.DestroyWindow, e) &&
                   find(handle, "SDL_CreateRenderer", l.CreateRenderer, e) &&
                   find(handle, "SDL_DestroyRenderer", l.DestroyRenderer, e) &&
                   find(handle, "SDL_RenderSetLogicalSize", l.RenderSetLogicalSize, e) &&
                   find(handle, "SDL_SetRenderDrawColor", l.SetRenderDrawColor, e) &&
                   find(handle, "SDL_RenderClear", l.RenderClear, e) &&
                   find(handle, "SDL_RenderCopy", l.RenderCopy, e) &&
                   find(handle, "SDL_RenderPresent", l.RenderPresent, e) &&
                   find(handle, "SDL_CreateTexture", l.CreateTexture, e) &&
                   find(handle, "SDL_DestroyTexture", l.DestroyTexture, e) &&
                   find(handle, "SDL_UpdateTexture", l.UpdateTexture, e) &&
                   find(handle, "SDL_PollEvent", l.PollEvent, e);
  // Pointers already found dangle after this, but the error is set, so load_sdl never gives them
  // out.
  if (!all) dlclose(handle);
  return loaded;
}

}  // namespace

const SdlLibrary* load_sdl(std::string* note) {
  // A failed load is kept too: later calls report the same error without trying again.
  static const Loaded loaded = load();
  if (!loaded.error.empty()) {
    *note = "a window needs the window library, which cannot be loaded (" + loaded.error + ")";
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace host
