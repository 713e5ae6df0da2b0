// Presenter choice, the terminal presenter's drawing and the display's
// redraw pacing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "host/display.h"
#include "host/presenter.h"
#include "host/presenter_term.h"

namespace host {
namespace {

using emulator::VgaAdapter;
using emulator::VideoMode;

TEST(PresenterChoice, SettingAndSurroundings) {
  struct Case {
    const char* setting;
    bool sdl_built, display, tty;
    PresenterKind kind;
    bool note;
  };
  // Unset, "auto" and empty pick the window if it is built and there is a display, else the
  // terminal if there is a tty, else nothing. An explicit "term" holds even without a tty. A name
  // that cannot be honoured or is not known, which includes "SDL" in capitals, falls back to
  // terminal or none, not to the window, and leaves a note.
  const Case cases[] = {
      {nullptr, true, true, true, PresenterKind::sdl, false},
      {"auto", true, false, true, PresenterKind::term, false},
      {"", false, true, false, PresenterKind::none, false},
      {nullptr, false, false, true, PresenterKind::term, false},
      {"none", true, true, true, PresenterKind::none, false},
      {"term", true, true, false, PresenterKind::term, false},
      {"sdl", true, true, false, PresenterKind::sdl, false},
      {"sdl", false, true, true, PresenterKind::term, true},
      {"sdl", true, false, false, PresenterKind::none, true},
      {"window", true, true, true, PresenterKind::term, true},
      {"SDL", true, true, false, PresenterKind::none, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    std::string note;
    EXPECT_EQ(choose_presenter(c.setting, c.sdl_built, c.display, c.tty, &note), c.kind);
    EXPECT_EQ(!note.empty(), c.note) << note;
  }
}

// A note names the setting, what stood in its way and what is shown instead.
TEST(PresenterChoice, NotesNameWhatWasAskedAndWhatIsShown) {
  struct Case {
    const char* setting;
    bool sdl_built, display, tty;
    const char* note;
  };
  const Case cases[] = {
      {"sdl", true, false, true,
       "TRISNAP_DISPLAY=sdl asks for a window, but neither DISPLAY nor WAYLAND_DISPLAY names a "
       "display; showing the picture in the terminal"},
      {"sdl", false, true, false,
       "TRISNAP_DISPLAY=sdl asks for a window, but this build has no window support; showing no "
       "picture"},
      {"window", true, true, true,
       "TRISNAP_DISPLAY=window is not one of sdl, term, none, auto; showing the picture in the "
       "terminal"},
  };
  for (const Case& c : cases) {
    std::string note;
    choose_presenter(c.setting, c.sdl_built, c.display, c.tty, &note);
    EXPECT_EQ(note, c.note);
  }
}

TEST(TermLayout, LargestCentredFourByThreePicture) {
  struct Case {
    CellGrid grid;
    TermLayout layout;
  };
  // Width and left count columns, height counts half-cell pixels and top counts rows. For 80 x 24
  // there are 48 pixels down, so 4:3 gives 64 across and (80 - 64) / 2 = 8 columns on the left.
  // For 80 x 60 the width allows 60 pixels, which is 30 rows, leaving 15 above.
  const Case cases[] = {
      {{80, 24}, {64, 48, 8, 0}},     // rows limit: 48 half-cell pixels down
      {{80, 60}, {80, 60, 0, 15}},    // columns limit
      {{200, 50}, {133, 100, 33, 0}},
      {{1, 1}, {1, 2, 0, 0}},         // never less than one row
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.grid.columns) + "x" + std::to_string(c.grid.rows));
    TermLayout l = term_layout(c.grid);
    EXPECT_EQ(l.width, c.layout.width);
    EXPECT_EQ(l.height, c.layout.height);
    EXPECT_EQ(l.left, c.layout.left);
    EXPECT_EQ(l.top, c.layout.top);
    EXPECT_LE(l.left + l.width, c.grid.columns);
    // Two pixels share a row, hence the halved height.
    EXPECT_LE(l.top + l.height / 2, c.grid.rows);
  }
}

// Everything written to the write end of a pipe, read without waiting.
class PipeCapture {
 public:
  PipeCapture() {
    EXPECT_EQ(pipe(fds_), 0);
    // Without this, the read that finds the pipe empty would wait forever, as the write end is
    // still open.
    fcntl(fds_[0], F_SETFL, O_NONBLOCK);
  }
  ~PipeCapture() {
    close(fds_[0]);
    close(fds_[1]);
  }
  int fd() const { return fds_[1]; }
  // Empties the pipe, so each call returns only what was written since the one before. Nothing
  // drains it in between, so that output has to fit in the pipe's buffer.
  std::string take() {
    std::string s;
    char buf[4096];
    ssize_t n;
    while ((n = read(fds_[0], buf, sizeof buf)) > 0) s.append(buf, static_cast<std::size_t>(n));
    return s;
  }

 private:
  int fds_[2];
};

Frame two_by_two() {
  // Red, green on top; blue, white below.
  Frame f;
  f.text = false;
  f.width = 2;
  f.height = 2;
  f.rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  return f;
}

TEST(TermPresenter, DrawsHalfBlocksInTrueColourOnTheAlternateScreen) {
  PipeCapture out;
  {
    // One row gives 2 pixels down and so 2 across, centred with one free column on the left.
    // Drawing therefore starts at row 1, column 2, counted from one.
    TermPresenter term(out.fd(), CellGrid{4, 1});   // a 2 x 2 picture fits
    term.show(two_by_two());
    const std::string drawn = out.take();
    EXPECT_EQ(drawn.find("\x1b[?1049h"), 0u) << "enters the alternate screen first";
    // The character is an upper half block: its foreground is the top pixel, red, and its
    // background the one below, blue.
    const std::string upper_left = "\x1b[38;2;255;0;0m\x1b[48;2;0;0;255m\xe2\x96\x80";
    const std::string upper_right = "\x1b[38;2;0;255;0m\x1b[48;2;255;255;255m\xe2\x96\x80";
    EXPECT_NE(drawn.find("\x1b[1;2H" + upper_left + upper_right), std::string::npos);

    term.show(two_by_two());
    EXPECT_EQ(out.take(), "") << "an unchanged frame is not drawn again";

    Frame changed = two_by_two();
    changed.rgb[0] = 128;
    term.show(changed);
    const std::string redrawn = out.take();
    EXPECT_NE(redrawn.find("\x1b[1;2H\x1b[38;2;128;0;0m\x1b[48;2;0;0;255m\xe2\x96\x80"), std::string::npos)
        << "the changed cell again, in place";
    EXPECT_EQ(redrawn.find("\x1b[38;2;0;255;0m"), std::string::npos) << "the unchanged cell is left alone";

    term.show_text();
    EXPECT_NE(out.take().find("\x1b[?1049l"), std::string::npos) << "back to the normal screen";
    term.show_text();
    EXPECT_EQ(out.take(), "");
  }
  // The inner scope has ended the presenter while the pipe is still open, so anything its
  // destructor wrote would show here.
  EXPECT_EQ(out.take(), "") << "already on the normal screen when destroyed";
}

TEST(TermPresenter, LargeFramesAreScaledDownToTheGrid) {
  PipeCapture out;
  TermPresenter term(out.fd(), CellGrid{8, 3});
  Frame f;
  f.text = false;
  f.width = 640;
  f.height = 480;
  f.rgb.assign(640 * 480 * 3, 0);
  // The grid gives 8 x 6 pixels, each covering 80 x 80 of the source. Green starts at pixel row 3,
  // exactly on a boundary, so no pixel mixes the colours. The middle cells are black over green,
  // and the bottom cells supply the green foreground.
  for (int y = 240; y < 480; ++y)
    for (int x = 0; x < 640; ++x) f.rgb[(y * 640 + x) * 3 + 1] = 200;   // lower half green
  term.show(f);
  const std::string drawn = out.take();
  int blocks = 0;
  for (std::size_t p = drawn.find("\xe2\x96\x80"); p != std::string::npos; p = drawn.find("\xe2\x96\x80", p + 1))
    ++blocks;
  EXPECT_EQ(blocks, 8 * 3) << "one character for each cell of the 8 x 6 picture";
  EXPECT_NE(drawn.find("\x1b[38;2;0;200;0m"), std::string::npos);
  EXPECT_NE(drawn.find("\x1b[38;2;0;0;0m"), std::string::npos);
  term.show_text();
}

// Records what a display hands over.
class RecordingPresenter final : public Presenter {
 public:
  // The log is borrowed and must outlive the display that owns this presenter.
  explicit RecordingPresenter(std::vector<std::string>* log) : log_(log) {}
  void show(const Frame& frame) override {
    log_->push_back("frame " + std::to_string(frame.width) + "x" + std::to_string(frame.height));
  }
  void show_text() override { log_->push_back("text"); }

 private:
  std::vector<std::string>* log_;
};

TEST(DisplayPacing, RedrawsAtMostEveryFrameInterval) {
  VgaAdapter vga;
  std::vector<std::string> log;
  Display display(vga, std::make_unique<RecordingPresenter>(&log), std::nullopt);
  // Ticks take their time as an argument, so the test steps through it without sleeping.
  const auto t0 = Display::clock::now();
  using std::chrono::milliseconds;

  display.tick(t0);
  EXPECT_TRUE(log.empty()) << "the text screen needs no frames";
  vga.set_mode(VideoMode::vga256);
  display.tick(t0 + milliseconds(1));
  display.tick(t0 + milliseconds(20));
  display.tick(t0 + milliseconds(34));
  display.tick(t0 + milliseconds(40));
  display.tick(t0 + milliseconds(70));
  // Five graphics ticks give three frames, so two came too soon. Nothing was drawn between them:
  // the display hands over unchanged pictures too.
  EXPECT_EQ(log, (std::vector<std::string>{"frame 320x200", "frame 320x200", "frame 320x200"}));

  log.clear();
  vga.set_mode(VideoMode::ega640x480);
  display.tick(t0 + milliseconds(71));   // a new mode is shown at once
  vga.set_mode(VideoMode::text);
  display.tick(t0 + milliseconds(200));
  EXPECT_EQ(log, (std::vector<std::string>{"frame 640x480", "text"}));

  log.clear();
  vga.set_mode(VideoMode::ega640x200);
  display.finish();
  display.tick(t0 + milliseconds(500));
  // The mode set just before finish() never gets a tick, so no frame of it appears. The text call
  // comes although text was already showing, so presenters must accept repeats.
  EXPECT_EQ(log, (std::vector<std::string>{"text"})) << "nothing after the end";
}

// The clock's ticks while a new mode's picture is drawn show it half drawn;
// the first refresh after the drawing (a wait, a capture between columns)
// shows the finished picture at once, and later ones keep to the interval.
TEST(DisplayPacing, TheFirstRefreshAfterAModeChangeShowsWhatWasDrawn) {
  VgaAdapter vga;
  std::vector<std::string> log;
  Display display(vga, std::make_unique<RecordingPresenter>(&log), std::nullopt);
  const auto t0 = Display::clock::now();
  using std::chrono::milliseconds;

  vga.set_mode(VideoMode::ega640x200);
  display.tick(t0);                            // the clock, while drawing
  display.tick(t0 + milliseconds(5), true);    // drawn
  display.tick(t0 + milliseconds(6), true);
  display.tick(t0 + milliseconds(10));
  EXPECT_EQ(log, (std::vector<std::string>{"frame 640x200", "frame 640x200"}));

  log.clear();
  display.tick(t0 + milliseconds(40), true);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 640x200"})) << "then at the frame interval";
}

// A capture can end sooner than a frame interval after the program drew the
// picture before it: a picture that no redraw has shown is shown before its
// screen is left, one already shown is not shown again, and a screen never
// shown (as while the graphics library starts) stays unshown.
TEST(DisplayPacing, APictureNoRedrawShowedIsShownBeforeItsScreenIsLeft) {
  VgaAdapter vga;
  std::vector<std::string> log;
  Display display(vga, std::make_unique<RecordingPresenter>(&log), std::nullopt);
  const auto t0 = Display::clock::now();
  using std::chrono::milliseconds;

  vga.set_mode(VideoMode::ega640x480);
  vga.memory()[100] = 7;
  vga.set_mode(VideoMode::text);
  EXPECT_EQ(log, (std::vector<std::string>{"text"}));

  log.clear();
  vga.set_mode(VideoMode::vga256);
  display.tick(t0);
  vga.write(VgaAdapter::port_write_index, 7);
  for (int i = 0; i < 3; ++i) vga.write(VgaAdapter::port_data, 63);
  vga.memory()[100] = 7;  // drawn after the redraw
  display.tick(t0 + milliseconds(10));
  vga.set_mode(VideoMode::ega640x200);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 320x200", "frame 320x200"}));

  log.clear();
  display.tick(t0 + milliseconds(11));
  vga.set_mode(VideoMode::text);
  EXPECT_EQ(log, (std::vector<std::string>{"frame 640x200", "text"}));
}

}  // namespace
}  // namespace host
