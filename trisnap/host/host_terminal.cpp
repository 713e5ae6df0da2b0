#include "host/host_terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace host {
namespace {

// What was changed on the host terminal; a signal handler reads it, so it is
// plain data.
struct TerminalState {
  bool raw = false;               // saved holds the settings to put back
  bool alternate = false;         // the alternate screen is showing
  bool handlers = false;          // signal handlers and the exit hook are installed
  int screen_fd = STDOUT_FILENO;  // where the alternate screen is showing
  struct termios saved {};
  struct termios current {};  // the settings in force while raw is set
  // Put back while the program is stopped (Ctrl-Z), taken again when it goes on.
  bool resume_raw = false;
  bool resume_alternate = false;
};
TerminalState g_terminal;
volatile std::sig_atomic_t g_redraw = 0;  // the screen was taken back and must be drawn anew

constexpr char enter_alternate[] = "\x1b[?1049h\x1b[?25l";
constexpr char leave_alternate[] = "\x1b[0m\x1b[?25h\x1b[?1049l";

void write_sequence(int fd, const char* seq, std::size_t length) {
  ssize_t ignored = write(fd, seq, length);
  (void)ignored;
}

// Restores with async-signal-safe calls only.
void restore_raw() {
  if (g_terminal.alternate) {
    write_sequence(g_terminal.screen_fd, leave_alternate, sizeof leave_alternate - 1);
    g_terminal.alternate = false;
  }
  if (g_terminal.raw) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_terminal.saved);
    g_terminal.raw = false;
  }
}

// Takes back what a stop put back, when the program is in the terminal's
// foreground again (in the background the terminal is left alone until then).
// Async-signal-safe.
void resume() {
  if (g_terminal.resume_raw && tcgetpgrp(STDIN_FILENO) == getpgrp()) {
    if (tcsetattr(STDIN_FILENO, TCSANOW, &g_terminal.current) == 0) g_terminal.raw = true;
    g_terminal.resume_raw = false;
  }
  if (g_terminal.resume_alternate && tcgetpgrp(g_terminal.screen_fd) == getpgrp()) {
    write_sequence(g_terminal.screen_fd, enter_alternate, sizeof enter_alternate - 1);
    g_terminal.alternate = true;
    g_terminal.resume_alternate = false;
    g_redraw = 1;
  }
}

void on_signal(int sig) {
  restore_raw();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

void on_continue(int) {
  const int saved_errno = errno;
  resume();
  errno = saved_errno;
}

// Ctrl-Z: the terminal is left as it was found while the program is stopped.
void on_stop(int sig) {
  const int saved_errno = errno;
  g_terminal.resume_raw = g_terminal.resume_raw || g_terminal.raw;
  g_terminal.resume_alternate = g_terminal.resume_alternate || g_terminal.alternate;
  restore_raw();
  std::signal(sig, SIG_DFL);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, sig);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  std::raise(sig);  // stops here; an orphaned process group is not stopped
  std::signal(sig, on_stop);
  resume();
  errno = saved_errno;
}

void install_handlers() {
  if (g_terminal.handlers) return;
  g_terminal.handlers = true;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, on_signal);
  std::signal(SIGTSTP, on_stop);
  std::signal(SIGCONT, on_continue);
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
  g_terminal.current = t;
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
  g_terminal.current = t;
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
}

void terminal_alternate_screen(bool on, int fd) {
  if (on == g_terminal.alternate) return;
  install_handlers();
  // Keys pressed while a picture is shown must not be echoed onto it.
  if (on) terminal_raw_input();
  std::fflush(stdout);
  g_terminal.screen_fd = fd;
  const char* seq = on ? enter_alternate : leave_alternate;
  write_sequence(fd, seq, std::strlen(seq));
  g_terminal.alternate = on;
  if (!on) g_terminal.resume_alternate = false;
}

void terminal_restore() {
  std::fflush(stdout);
  g_terminal.resume_raw = false;
  g_terminal.resume_alternate = false;
  restore_raw();
}

bool terminal_take_redraw() {
  if (g_redraw == 0) return false;
  g_redraw = 0;
  return true;
}

}  // namespace host
