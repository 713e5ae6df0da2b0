/*
 * Turns a frame of RGB bytes into terminal escape sequences and writes them to one descriptor.
 * show decides whether a frame needs writing at all, term_layout places it on the current grid,
 * encode appends the changed cells to out_, and flush sends that string out. cells_ mirrors what
 * the terminal is believed to display, so it has to be emptied whenever that belief no longer
 * holds; encode then draws every cell.
 */
#include "host/presenter_term.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/host_terminal.h"

namespace host {
namespace {

void append_number(std::string& out, int n) {
  char digits[12];
  int len = std::snprintf(digits, sizeof digits, "%d", n);
  out.append(digits, static_cast<std::size_t>(len));
}

void append_color(std::string& out, bool background, const std::uint8_t* c) {
  out += background ? "\x1b[48;2;" : "\x1b[38;2;";
  append_number(out, c[0]);
  out += ';';
  append_number(out, c[1]);
  out += ';';
  append_number(out, c[2]);
  out += 'm';
}

// A picture that stays the same is written whole again this often.
constexpr std::chrono::seconds rewrite_interval{1};

}  // namespace

TermLayout term_layout(CellGrid grid) {
  TermLayout l;
  const int across = grid.columns > 0 ? grid.columns : 1;
  const int down = 2 * (grid.rows > 0 ? grid.rows : 1);
  // Compares the shapes by cross-multiplying: 80 x 24 cells are 80 x 48 pixels, 240 > 192, so the
  // height limits and the picture is 64 x 48 with left 8; 80 x 40 cells give 80 x 60 with top 5.
  if (across * 3 <= down * 4) {
    l.width = across;
    l.height = across * 3 / 4;
  } else {
    l.height = down;
    l.width = down * 4 / 3;
  }
  l.height &= ~1;
  if (l.height < 2) l.height = 2;
  l.left = (across - l.width) / 2;
  // Divides by 4 because the spare height is in half cells: one halving centres the picture, the
  // other turns pixels into rows.
  l.top = (down - l.height) / 4;
  return l;
}

TermPresenter::TermPresenter(int fd, CellGrid fixed) : fd_(fd), fixed_(fixed) {}

TermPresenter::~TermPresenter() { show_text(); }

CellGrid TermPresenter::grid() const {
  if (fixed_.columns > 0 && fixed_.rows > 0) return fixed_;
  struct winsize ws {};
  if (ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0)
    return {ws.ws_col, ws.ws_row};
  return {};
}

void TermPresenter::show(const Frame& frame) {
  if (frame.text) {
    show_text();
    return;
  }
  if (terminal_take_redraw()) last_grid_ = {};  // the terminal lost the picture
  const CellGrid g = grid();
  const bool same_grid = g.columns == last_grid_.columns && g.rows == last_grid_.rows;
  const auto now = std::chrono::steady_clock::now();
  if (showing_ && same_grid && frame.width == last_width_ && frame.height == last_height_ &&
      frame.rgb == last_rgb_) {
    if (now - last_written_ < rewrite_interval) return;
    cells_.clear();  // the same picture, written whole again
  }
  last_written_ = now;
  out_.clear();
  if (!showing_) {
    terminal_alternate_screen(true, fd_);
    showing_ = true;
  }
  if (!same_grid) {
    out_ += "\x1b[0m\x1b[2J";
    // A new grid can move the picture while its cell count stays the same, which encode could not
    // notice by itself.
    cells_.clear();
  }
  last_grid_ = g;
  last_width_ = frame.width;
  last_height_ = frame.height;
  last_rgb_ = frame.rgb;
  encode(frame, term_layout(g));
  flush();
  ++frames_put_;
}

void TermPresenter::encode(const Frame& frame, const TermLayout& layout) {
  const std::size_t cell_count = static_cast<std::size_t>(layout.width) * (layout.height / 2);
  const bool known = cells_.size() == cell_count;
  if (!known) {
    cells_.assign(cell_count, 0);
    // Room for every cell with both colours changed: a cursor move, two
    // colour sequences and the block.
    out_.reserve(cell_count * 56 + 64);
  }
  auto rgb_at = [&frame](int x, int y) {
    return &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
  };
  auto pack = [](const std::uint8_t* c) {
    return (std::uint64_t{c[0]} << 16) | (std::uint64_t{c[1]} << 8) | c[2];
  };
  // The colours the terminal draws with now; bit 48 marks "not yet set".
  std::uint64_t fg = std::uint64_t{1} << 48, bg = fg;
  std::size_t cell = 0;
  for (int row = 0; row < layout.height / 2; ++row) {
    const int upper_y = (2 * row) * frame.height / layout.height;
    const int lower_y = (2 * row + 1) * frame.height / layout.height;
    bool cursor_here = false;  // the cursor stands on this cell
    for (int col = 0; col < layout.width; ++col, ++cell) {
      const int x = col * frame.width / layout.width;
      const std::uint8_t* upper = rgb_at(x, upper_y);
      const std::uint8_t* lower = rgb_at(x, lower_y);
      // The upper colour takes bits 24 to 47 and the lower bits 0 to 23; bit 63 keeps even a black
      // cell distinct from the 0 that assign puts in.
      const std::uint64_t colours = (pack(upper) << 24) | pack(lower) | (std::uint64_t{1} << 63);
      if (known && cells_[cell] == colours) {
        // A skipped cell writes nothing, so the cursor stays behind and the next changed cell
        // needs its own move.
        cursor_here = false;
        continue;
      }
      cells_[cell] = colours;
      if (!cursor_here) {
        out_ += "\x1b[";
        append_number(out_, layout.top + row + 1);
        out_ += ';';
        append_number(out_, layout.left + col + 1);
        out_ += 'H';
      }
      if (pack(upper) != fg) append_color(out_, false, upper);
      if (pack(lower) != bg) append_color(out_, true, lower);
      fg = pack(upper);
      bg = pack(lower);
      out_ += "\xe2\x96\x80";  // upper half block
      cursor_here = true;
    }
  }
  out_ += "\x1b[0m";
}

void TermPresenter::flush() {
  // Text still buffered in stdout goes out first, because write bypasses that buffer and would
  // overtake it.
  std::fflush(stdout);
  const char* p = out_.data();
  std::size_t left = out_.size();
  while (left > 0) {
    ssize_t n = write(fd_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // the terminal is gone; nothing more to show
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

bool TermPresenter::hides(int fd) const {
  if (!showing_ || isatty(fd) != 1) return false;
  struct stat mine {};
  struct stat theirs {};
  // Compares device numbers, so another descriptor of the same terminal matches too; a failed
  // fstat gives false.
  return fstat(fd_, &mine) == 0 && fstat(fd, &theirs) == 0 && mine.st_rdev == theirs.st_rdev;
}

void TermPresenter::show_text() {
  if (!showing_) return;
  showing_ = false;
  last_grid_ = {};
  cells_.clear();
  terminal_alternate_screen(false, fd_);
}

}  // namespace host
