#include "host/stdin_keys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "host/host_terminal.h"

namespace host {

void StdinKeys::prepare() {
  if (prepared_) return;
  prepared_ = true;
  terminal_ = isatty(STDIN_FILENO) == 1;
  terminal_raw_input();
}

std::optional<int> StdinKeys::poll_byte() {
  prepare();
  while (!ended_) {
    struct pollfd p {
      STDIN_FILENO, POLLIN, 0
    };
    int ready = poll(&p, 1, 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    unsigned char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n == 1) return c;
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    ended_ = true;  // end of input, or input that cannot be read
  }
  return std::nullopt;
}

void StdinKeys::wait_for_input(int ms) {
  prepare();
  if (ended_) return;
  struct pollfd p {
    STDIN_FILENO, POLLIN, 0
  };
  poll(&p, 1, ms);
}

void StdinKeys::read_line(std::string& line) {
  prepare();
  if (!terminal_) {
    while (!ended_) {
      if (std::optional<int> c = poll_byte()) {
        line += static_cast<char>(*c);
        return;
      }
      if (!ended_) wait_for_input(100);
    }
    return;
  }
  // The terminal collects the line itself; an empty read (end of input
  // typed at the terminal) ends this line only.
  terminal_line_input(true);
  for (;;) {
    char c = 0;
    ssize_t n = read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) break;
    line += c;
    if (c == '\n') break;
  }
  terminal_line_input(false);
}

}  // namespace host
