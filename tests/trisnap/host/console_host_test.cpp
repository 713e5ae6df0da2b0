// The console services as the host drives them: keys from the window the
// screen is shown in, and standard input as a pipe and as a terminal.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "emulator/console_services.h"
#include "emulator/vga_adapter.h"
#include "host/display.h"
#include "host/host_terminal.h"
#include "host/stdin_keys.h"
#include "support/scripted_keys.h"

namespace host {
namespace {

using emulator::Clock;
using emulator::ConsoleServices;
using emulator::LargeHeap;
using emulator::VgaAdapter;
using emulator::VideoMode;
using testing_support::ScriptedKeys;

// A screen shown somewhere with keys of its own; counts the frames it gets.
class KeyedPresenter final : public Presenter {
 public:
  KeyedPresenter(int* frames, std::deque<int>* keys) : frames_(frames), keys_(keys) {}
  void show(const Frame&) override { ++*frames_; }
  void show_text() override {}
  int z_at_frame = 0;   // when above 0: the frame count from which a 'z' is pressed

  std::optional<int> poll_key() override {
    if (z_at_frame > 0 && *frames_ >= z_at_frame) {
      z_at_frame = 0;
      return 'z';
    }
    if (keys_->empty()) return std::nullopt;
    int k = keys_->front();
    keys_->pop_front();
    return k;
  }

 private:
  int* frames_;
  std::deque<int>* keys_;
};

TEST(ConsoleKeys, KeysFromTheShownScreenComeFirstAndWaitingRedrawsIt) {
  VgaAdapter vga;
  vga.set_mode(VideoMode::vga256);
  int frames = 0;
  std::deque<int> window_keys = {'w'};
  auto presenter = std::make_unique<KeyedPresenter>(&frames, &window_keys);
  KeyedPresenter* shown = presenter.get();
  Display display(vga, std::move(presenter), std::nullopt);
  ScriptedKeys input("s", false);
  LargeHeap heap(10);
  Clock clock;
  ConsoleServices console(input, heap, clock, &display);

  EXPECT_TRUE(console.key_waiting());
  EXPECT_EQ(frames, 1) << "a key test redraws the screen when a redraw is due";
  EXPECT_EQ(console.read_key(), 'w');
  EXPECT_EQ(console.read_key(), 's');

  // Waiting for a key keeps the screen up to date: this key comes only
  // after the screen was shown three more times.
  const int due = frames + 3;
  shown->z_at_frame = due;
  EXPECT_EQ(console.read_key(), 'z');
  EXPECT_GE(frames, due);
}

// Standard input replaced by a pipe for the life of the object.
class PipedStdin {
 public:
  explicit PipedStdin(const char* bytes) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    saved_ = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    write_end_ = fds[1];
    EXPECT_EQ(write(write_end_, bytes, std::strlen(bytes)), static_cast<ssize_t>(std::strlen(bytes)));
  }
  void end_input() {
    if (write_end_ >= 0) close(write_end_);
    write_end_ = -1;
  }
  ~PipedStdin() {
    end_input();
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }

 private:
  int saved_ = -1;
  int write_end_ = -1;
};

TEST(ConsoleStdin, BytesOfStandardInputAreKeysUntilItEnds) {
  PipedStdin input("k\r");
  StdinKeys keys;
  EXPECT_EQ(keys.poll_byte(), 'k');
  EXPECT_EQ(keys.poll_byte(), '\r');
  EXPECT_EQ(keys.poll_byte(), std::nullopt);
  EXPECT_FALSE(keys.ended()) << "no input yet is not the end";
  input.end_input();
  EXPECT_EQ(keys.poll_byte(), std::nullopt);
  EXPECT_TRUE(keys.ended());
}

// Standard input replaced by the terminal side of a pseudo-terminal.
class TerminalStdin {
 public:
  TerminalStdin() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const int terminal = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (terminal < 0) return;
    ok_ = true;
    saved_ = dup(STDIN_FILENO);
    dup2(terminal, STDIN_FILENO);
    close(terminal);
  }
  ~TerminalStdin() {
    if (ok_) {
      dup2(saved_, STDIN_FILENO);
      close(saved_);
    }
    if (master_ >= 0) close(master_);
  }
  // False when this system offers no pseudo-terminals.
  bool ok() const { return ok_; }
  void type(const char* text) {
    EXPECT_EQ(write(master_, text, std::strlen(text)), static_cast<ssize_t>(std::strlen(text)));
    struct pollfd p {STDIN_FILENO, POLLIN, 0};
    poll(&p, 1, 1000);   // until the terminal passes it on
  }
  // Whatever the terminal sent back to the keyboard side (its echo).
  std::string echoed() {
    std::string s;
    struct pollfd p {master_, POLLIN, 0};
    char buf[64];
    while (poll(&p, 1, 50) > 0) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      s.append(buf, static_cast<std::size_t>(n));
    }
    return s;
  }
  static tcflag_t local_modes() {
    struct termios t {};
    tcgetattr(STDIN_FILENO, &t);
    return t.c_lflag;
  }

 private:
  int master_ = -1;
  int saved_ = -1;
  bool ok_ = false;
};

TEST(ConsoleStdin, OnATerminalKeysArriveAtOnceWithoutEchoUntilTheTerminalIsRestored) {
  TerminalStdin terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
  ASSERT_NE(TerminalStdin::local_modes() & ICANON, 0u);
  StdinKeys keys;
  EXPECT_EQ(keys.poll_byte(), std::nullopt);
  EXPECT_EQ(TerminalStdin::local_modes() & (ICANON | ECHO), 0u);
  EXPECT_NE(TerminalStdin::local_modes() & ISIG, 0u) << "interrupt keys keep working";

  terminal.type("k");   // no Enter needed
  EXPECT_EQ(keys.poll_byte(), 'k');
  EXPECT_EQ(terminal.echoed(), "");

  terminal_restore();
  EXPECT_EQ(TerminalStdin::local_modes() & (ICANON | ECHO), static_cast<tcflag_t>(ICANON | ECHO));
}

TEST(ConsoleStdin, OnATerminalReadCharTakesAnEchoedLine) {
  TerminalStdin terminal;
  if (!terminal.ok()) GTEST_SKIP() << "no pseudo-terminal on this system";
  StdinKeys keys;
  LargeHeap heap(10);
  Clock clock;
  ConsoleServices console(keys, heap, clock);
  EXPECT_FALSE(console.key_waiting());   // raw from here on

  int first = 0;
  std::thread reader([&] { first = console.read_char(); });
  // The user types once the terminal takes a line.
  for (int i = 0; i < 500 && (TerminalStdin::local_modes() & ICANON) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  terminal.type("ab\n");
  reader.join();
  EXPECT_EQ(first, 'a');
  EXPECT_EQ(terminal.echoed(), "ab\r\n") << "the line is echoed while it is typed";
  EXPECT_EQ(TerminalStdin::local_modes() & (ICANON | ECHO), 0u) << "raw again after the line";
  terminal.type("k");
  EXPECT_EQ(console.read_char(), 'b') << "the rest of the line comes first";
  EXPECT_EQ(console.read_char(), '\n');
  EXPECT_EQ(console.read_key(), 'k');
  EXPECT_EQ(terminal.echoed(), "");
  terminal_restore();
}

}  // namespace
}  // namespace host
