// The window presenter on the window toolkit's off-screen video driver: it
// shows frames, turns key presses and closing the window into keys, and puts
// a frame in the window only when it changed or the window lost it; and the
// same on an X server.
#ifdef TRISNAP_HAVE_SDL

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include <SDL.h>

#include "host/presenter_sdl.h"

namespace host {
namespace {

// A window on the toolkit's off-screen driver.
std::unique_ptr<Presenter> off_screen_window(std::string* note) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::unique_ptr<Presenter> window = make_window_presenter(note);
  unsetenv("SDL_VIDEODRIVER");
  return window;
}

// A graphics frame of one gray.
Frame gray_frame(int width, int height, std::uint8_t level) {
  Frame frame;
  frame.text = false;
  frame.width = width;
  frame.height = height;
  frame.rgb.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, level);
  return frame;
}

TEST(WindowPresenter, KeyPressesAndClosingTheWindowAreKeys) {
  std::string note;
  std::unique_ptr<Presenter> window = off_screen_window(&note);
  ASSERT_NE(window, nullptr) << note;

  window->show(gray_frame(320, 200, 128));
  EXPECT_EQ(window->poll_key(), std::nullopt);

  SDL_Event press{};
  press.type = SDL_KEYDOWN;
  press.key.keysym.sym = SDLK_a;
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  press.key.repeat = 1;   // held down: not a second key
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  press.key.repeat = 0;
  press.key.keysym.sym = SDLK_F1;   // no byte of its own
  ASSERT_EQ(SDL_PushEvent(&press), 1);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&quit), 1);

  EXPECT_EQ(window->poll_key(), 'a');
  EXPECT_EQ(window->poll_key(), '\r');
  EXPECT_EQ(window->poll_key(), 27);
  EXPECT_EQ(window->poll_key(), std::nullopt);
  window->show_text();
}

// A frame that stays the same costs nothing after it was put in the
// window once; the window is drawn again when it was exposed or resized, or
// the frame changed.
TEST(WindowPresenter, PutsAFrameInTheWindowOnlyWhenItChangedOrWasLost) {
  std::string note;
  std::unique_ptr<Presenter> window = off_screen_window(&note);
  ASSERT_NE(window, nullptr) << note;

  Frame frame = gray_frame(320, 200, 128);
  for (int i = 0; i < 30; ++i) window->show(frame);
  EXPECT_EQ(window->frames_put(), 1u) << "a still picture, shown for a second";

  for (const Uint8 event : {SDL_WINDOWEVENT_EXPOSED, SDL_WINDOWEVENT_SIZE_CHANGED}) {
    SDL_Event lost{};
    lost.type = SDL_WINDOWEVENT;
    lost.window.event = event;
    ASSERT_EQ(SDL_PushEvent(&lost), 1);
    window->show(frame);
    window->show(frame);
  }
  EXPECT_EQ(window->frames_put(), 3u) << "exposed, then resized";

  frame.rgb[1000] = 7;
  window->show(frame);
  window->show(frame);
  EXPECT_EQ(window->frames_put(), 4u) << "a changed frame";

  window->show_text();
  window->show_text();
  EXPECT_EQ(window->frames_put(), 5u) << "the text screen: the window cleared once";
  window->show(frame);
  EXPECT_EQ(window->frames_put(), 6u) << "the picture back";
}

// On an X server (the test trisnap_window_on_x runs this under Xvfb): a
// still picture is put in the window once and again only when the window
// loses it, here by a change of the window's size.
TEST(WindowPresenterOnX, AStillPictureIsPutInTheWindowOnlyWhenTheWindowLostIt) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') GTEST_SKIP() << "no X server";
  std::string note;
  std::unique_ptr<Presenter> window = make_window_presenter(&note);
  ASSERT_NE(window, nullptr) << note;

  const Frame frame = gray_frame(640, 480, 90);
  // The window is mapped and exposed: wait for its events to be taken (the
  // count settles), then show the same frame as the display does for a second.
  std::uint64_t settled = 0;
  const Uint32 settle_by = SDL_GetTicks() + 30'000;
  for (int quiet = 0; quiet < 20 && SDL_GetTicks() < settle_by;) {
    window->show(frame);
    SDL_Delay(10);
    quiet = window->frames_put() == settled ? quiet + 1 : 0;
    settled = window->frames_put();
  }
  for (int i = 0; i < 30; ++i) window->show(frame);
  ASSERT_EQ(window->frames_put(), settled) << "the same frame put in the window again";

  SDL_Window* shown = SDL_GetWindowFromID(1);
  ASSERT_NE(shown, nullptr);
  SDL_SetWindowSize(shown, 800, 600);
  const Uint32 give_up = SDL_GetTicks() + 30'000;
  while (window->frames_put() == settled && SDL_GetTicks() < give_up) {
    window->show(frame);
    SDL_Delay(10);
  }
  EXPECT_GT(window->frames_put(), settled) << "the resized window drawn again";
  window->show_text();
}

}  // namespace
}  // namespace host

#endif
