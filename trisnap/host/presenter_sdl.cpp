/*
 * Shows frames in an SDL window and turns its events into keys. make_window_presenter() loads the
 * library, picks a video driver, opens window and renderer, and undoes the earlier steps if one
 * fails; the presenter then owns what was opened. Its show(), show_text() and poll_key() each take
 * the waiting events first, so a lost picture is noticed and keys are collected whichever is
 * called. A remembered copy of the last frame spares redrawing an unchanged picture.
 */
#include "host/presenter_sdl.h"

#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/sdl_library.h"

namespace host {
namespace {

// The widest mode is 640 pixels, and 640 times 1.5 is 960.
constexpr int window_width = 960;  // 4:3, 1.5 times the widest mode
constexpr int window_height = 720;

class WindowPresenter final : public Presenter {
 public:
  WindowPresenter(const SdlLibrary& sdl, SDL_Window* window, SDL_Renderer* renderer)
      : sdl_(sdl), window_(window), renderer_(renderer) {}

  // Released in the reverse order of creation: the texture belongs to the renderer, and the
  // renderer to the window.
  ~WindowPresenter() override {
    if (texture_ != nullptr) sdl_.DestroyTexture(texture_);
    sdl_.DestroyRenderer(renderer_);
    sdl_.DestroyWindow(window_);
    sdl_.QuitSubSystem(SDL_INIT_VIDEO);
  }

  void show(const Frame& frame) override {
    pump();
    if (frame.text) {
      show_text();
      return;
    }
    // A frame already in the window is put there again only when the
    // window lost it or changed size.
    if (!lost_ && frame.width == texture_width_ && frame.height == texture_height_ &&
        frame.rgb == last_rgb_)
      return;
    // The texture has exactly the frame's size, so a change of mode needs a new one.
    if (texture_ == nullptr || frame.width != texture_width_ || frame.height != texture_height_) {
      if (texture_ != nullptr) sdl_.DestroyTexture(texture_);
      texture_ = sdl_.CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                    frame.width, frame.height);
      texture_width_ = frame.width;
      texture_height_ = frame.height;
      if (texture_ == nullptr) return;
    }
    if (frame.rgb != last_rgb_) {
      // The last argument is the length of a row in bytes, three for each pixel without padding:
      // 1920 for a width of 640.
      sdl_.UpdateTexture(texture_, nullptr, frame.rgb.data(), frame.width * 3);
      last_rgb_ = frame.rgb;
    }
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Clears the whole window, including the bars beside the 4:3 area; the copy then stretches the
    // frame over that area, whatever its own size.
    sdl_.RenderClear(renderer_);
    sdl_.RenderCopy(renderer_, texture_, nullptr, nullptr);
    sdl_.RenderPresent(renderer_);
    lost_ = false;
    ++frames_put_;
  }

  void show_text() override {
    pump();
    if (!lost_ && texture_width_ == 0) return;  // the window is black already
    sdl_.SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    sdl_.RenderClear(renderer_);
    sdl_.RenderPresent(renderer_);
    // A width of 0 marks the window as black and matches no real frame, so the next graphics frame
    // is drawn in full.
    texture_width_ = texture_height_ = 0;
    last_rgb_.clear();
    lost_ = false;
    ++frames_put_;
  }

  std::uint64_t frames_put() const override { return frames_put_; }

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
    while (sdl_.PollEvent(&e)) {
      // Automatic repeats are ignored, so a key held down counts once.
      if (e.type == SDL_KEYDOWN && !e.key.repeat) {
        SDL_Keycode k = e.key.keysym.sym;
        // Codes from 0 to 255 pass unchanged, such as 97 for the A key. SDL's codes for arrows and
        // function keys are far larger and arrive as Enter.
        keys_.push_back(k >= 0 && k < 256 ? static_cast<int>(k) : '\r');
      } else if (e.type == SDL_QUIT) {
        // Closing the window acts as Escape.
        keys_.push_back(27);
      } else if (e.type == SDL_WINDOWEVENT && (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
                                               e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
                                               e.window.event == SDL_WINDOWEVENT_RESTORED)) {
        lost_ = true;
      }
    }
  }

  // Only a reference is kept, so the loaded library must outlive the presenter.
  const SdlLibrary& sdl_;
  SDL_Window* window_;
  SDL_Renderer* renderer_;
  SDL_Texture* texture_ = nullptr;
  int texture_width_ = 0, texture_height_ = 0;  // of the frame in the window; 0: none
  std::vector<std::uint8_t> last_rgb_;          // the frame in the window
  bool lost_ = true;  // the window must be drawn again (exposed, resized)
  std::uint64_t frames_put_ = 0;
  std::deque<int> keys_;
};

// Why the window system named by the environment could not be reached.
std::string no_window_system(const char* error) {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const bool has_x11 = x11 != nullptr && *x11 != '\0';
  const bool has_wayland = wayland != nullptr && *wayland != '\0';
  // Names the display only if exactly one of the two variables is set; with both or neither, SDL's
  // own error text is given.
  if (has_x11 && !has_wayland) return std::string("DISPLAY=") + x11 + " has no X server";
  if (has_wayland && !has_x11)
    return std::string("WAYLAND_DISPLAY=") + wayland + " has no Wayland compositor";
  return std::string("no window system answers (") + error + ")";
}

}  // namespace

std::unique_ptr<Presenter> make_window_presenter(std::string* note) {
  const SdlLibrary* loaded = load_sdl(note);
  if (loaded == nullptr) return nullptr;
  const SdlLibrary& sdl = *loaded;
  // Unless SDL_VIDEODRIVER names a driver, only a window system a person
  // looks at will do: without one the library would quietly draw off screen.
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  // An empty variable counts as unset.
  const bool driver_chosen = chosen != nullptr && *chosen != '\0';
  if (!driver_chosen) {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // The hint works only if set before the video subsystem starts. With a Wayland display named,
    // X11 remains the second choice.
    sdl.SetHint(SDL_HINT_VIDEODRIVER,
                wayland != nullptr && *wayland != '\0' ? "wayland,x11" : "x11");
  }
  if (sdl.InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *note = no_window_system(sdl.GetError());
    return nullptr;
  }
  const char* driver = sdl.GetCurrentVideoDriver();
  // These drivers start successfully yet show nothing, so success alone is not enough; they are
  // accepted only when the environment asked for them.
  if (!driver_chosen && (driver == nullptr || std::strcmp(driver, "offscreen") == 0 ||
                         std::strcmp(driver, "dummy") == 0)) {
    *note = "no window system to show a window on (the window library chose its " +
            std::string(driver != nullptr ? driver : "unnamed") + " driver)";
    // Balances the successful InitSubSystem, as in the failure paths below.
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Window* window = sdl.CreateWindow("trisnap", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                        window_width, window_height, SDL_WINDOW_RESIZABLE);
  if (window == nullptr) {
    *note = std::string("a window cannot be opened (") + sdl.GetError() + ")";
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  SDL_Renderer* renderer = sdl.CreateRenderer(window, -1, 0);
  if (renderer == nullptr) {
    *note = std::string("a window cannot be drawn in (") + sdl.GetError() + ")";
    sdl.DestroyWindow(window);
    sdl.QuitSubSystem(SDL_INIT_VIDEO);
    return nullptr;
  }
  // The picture keeps the monitor's 4:3 whatever the window's shape.
  sdl.RenderSetLogicalSize(renderer, 640, 480);
  // Selects nearest-pixel scaling. SDL reads this when a texture is created, and the first one is
  // made later, in show().
  sdl.SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
  return std::make_unique<WindowPresenter>(sdl, window, renderer);
}

}  // namespace host
