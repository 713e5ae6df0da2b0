#include "host/presenter_sdl.h"

#include <deque>

#include <SDL.h>

namespace host {
namespace {

constexpr int kWindowWidth = 960;    // 4:3, 1.5 times the widest mode
constexpr int kWindowHeight = 720;

class WindowPresenter final : public Presenter {
 public:
  WindowPresenter(SDL_Window* window, SDL_Renderer* renderer)
      : window_(window), renderer_(renderer) {}

  ~WindowPresenter() override {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  void show(const Frame& frame) override {
    pump();
    if (frame.text) {
      show_text();
      return;
    }
    if (texture_ == nullptr || frame.width != texture_width_ || frame.height != texture_height_) {
      if (texture_ != nullptr) SDL_DestroyTexture(texture_);
      texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                   frame.width, frame.height);
      texture_width_ = frame.width;
      texture_height_ = frame.height;
      if (texture_ == nullptr) return;
    }
    SDL_UpdateTexture(texture_, nullptr, frame.rgb.data(), frame.width * 3);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
  }

  void show_text() override {
    pump();
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
  }

  std::optional<int> poll_key() override {
    pump();
    if (keys_.empty()) return std::nullopt;
    int key = keys_.front();
    keys_.pop_front();
    return key;
  }

 private:
  // Takes the window's events; a key press or closing the window is a key.
  void pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        SDL_Keycode k = e.key.keysym.sym;
        keys_.push_back(k >= 0 && k < 256 ? static_cast<int>(k) : '\r');
      } else if (e.type == SDL_QUIT) {
        keys_.push_back(27);
      }
    }
  }

  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;
  std::deque<int> keys_;
};

}  // namespace

std::unique_ptr<Presenter> make_window_presenter(std::string* note) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *note = std::string("no window: ") + SDL_GetError();
    return nullptr;
  }
  SDL_Window* window = SDL_CreateWindow("trisnap", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        kWindowWidth, kWindowHeight, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    *note = std::string("no window: ") + SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    *note = std::string("no window: ") + SDL_GetError();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The picture keeps the monitor's 4:3 whatever the window's shape.
  SDL_RenderSetLogicalSize(renderer, 640, 480);
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  return std::make_unique<WindowPresenter>(window, renderer);
}

}  // namespace host
