// The window presenter on the window toolkit's off-screen video driver: it
// shows frames and turns key presses and closing the window into keys.
#ifdef TRISNAP_HAVE_SDL

#include <gtest/gtest.h>

#include <cstdlib>

#include <SDL.h>

#include "host/presenter_sdl.h"

namespace host {
namespace {

TEST(WindowPresenter, KeyPressesAndClosingTheWindowAreKeys) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string note;
  std::unique_ptr<Presenter> window = make_window_presenter(&note);
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_NE(window, nullptr) << note;

  Frame frame;
  frame.text = false;
  frame.width = 320;
  frame.height = 200;
  frame.rgb.assign(320 * 200 * 3, 128);
  window->show(frame);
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
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::string note;
  std::unique_ptr<Presenter> window = make_window_presenter(&note);
  unsetenv("SDL_VIDEODRIVER");
  ASSERT_NE(window, nullptr) << note;

  Frame frame;
  frame.text = false;
  frame.width = 320;
  frame.height = 200;
  frame.rgb.assign(320 * 200 * 3, 128);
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

}  // namespace
}  // namespace host

#endif
