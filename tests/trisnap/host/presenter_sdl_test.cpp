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

}  // namespace
}  // namespace host

#endif
