#include "host/host_terminal.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include <termios.h>
#include <unistd.h>

namespace host {
namespace {

// What was changed on the host terminal; a signal handler reads it, so it is
// plain data.
struct TerminalState {
  bool raw = false;                 // saved holds the settings to put back
  bool alternate = false;           // the alternate screen is showing
  bool handlers = false;            // signal handlers and the exit hook are installed
  int screen_fd = STDOUT_FILENO;    // where the alternate screen is showing
  struct termios saved {};
};
TerminalState g_terminal;

constexpr char kEnterAlternate[] = "\x1b[?1049h\x1b[?25l";
constexpr char kLeaveAlternate[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

// Restores with async-signal-safe calls only.
void restore_raw() {
  if (g_terminal.alternate) {
    ssize_t ignored = write(g_terminal.screen_fd, kLeaveAlternate, sizeof kLeaveAlternate - 1);
    (void)ignored;
    g_terminal.alternate = false;
  }
  if (g_terminal.raw) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal.saved);
    g_terminal.raw = false;
  }
}

void on_signal(int sig) {
  restore_raw();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void install_handlers() {
  if (g_terminal.handlers) return;
  g_terminal.handlers = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, on_signal);
  std::atexit(terminal_restore);
}

}  // namespace

void terminal_raw_input() {
  if (g_terminal.raw || !isatty(STDIN_FILENO)) return;
  struct termios t {};
  if (tcgetattr(STDIN_FILENO, &t) != 0) return;
  install_handlers();
  g_terminal.saved = t;
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSANOW, &t) == 0) g_terminal.raw = true;
}

void terminal_line_input(bool on) {
  if (!g_terminal.raw) return;
  struct termios t = g_terminal.saved;
  if (!on) {
    t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void terminal_alternate_screen(bool on, int fd) {
  if (on == g_terminal.alternate) return;
  install_handlers();
  // Keys pressed while a picture is shown must not be echoed onto it.
  if (on) terminal_raw_input();
  std::fflush(stdout);
  g_terminal.screen_fd = fd;
  const char* seq = on ? kEnterAlternate : kLeaveAlternate;
  ssize_t ignored = write(fd, seq, std::strlen(seq));
  (void)ignored;
  g_terminal.alternate = on;
}

void terminal_restore() {
  std::fflush(stdout);
  restore_raw();
}

}  // namespace host
