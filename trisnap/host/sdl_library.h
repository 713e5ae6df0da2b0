// The window toolkit's functions, loaded from its shared library the first
// time a window is asked for. Runs that open no window never load it (nor
// the many libraries it pulls in), so they start like plain programs.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

struct SdlLibrary {
  decltype(&::SDL_InitSubSystem) InitSubSystem;
  decltype(&::SDL_QuitSubSystem) QuitSubSystem;
  decltype(&::SDL_GetError) GetError;
  decltype(&::SDL_SetHint) SetHint;
  decltype(&::SDL_GetCurrentVideoDriver) GetCurrentVideoDriver;
  decltype(&::SDL_CreateWindow) CreateWindow;
  decltype(&::SDL_DestroyWindow) DestroyWindow;
  decltype(&::SDL_CreateRenderer) CreateRenderer;
  decltype(&::SDL_DestroyRenderer) DestroyRenderer;
  decltype(&::SDL_RenderSetLogicalSize) RenderSetLogicalSize;
  decltype(&::SDL_SetRenderDrawColor) SetRenderDrawColor;
  decltype(&::SDL_RenderClear) RenderClear;
  decltype(&::SDL_RenderCopy) RenderCopy;
  decltype(&::SDL_RenderPresent) RenderPresent;
  decltype(&::SDL_CreateTexture) CreateTexture;
  decltype(&::SDL_DestroyTexture) DestroyTexture;
  decltype(&::SDL_UpdateTexture) UpdateTexture;
  decltype(&::SDL_PollEvent) PollEvent;
};

// The loaded library, or null with the reason in `note`. It stays loaded
// for the rest of the process: the toolkit keeps state of its own after its
// video subsystem is shut down.
const SdlLibrary* load_sdl(std::string* note);

}  // namespace host
