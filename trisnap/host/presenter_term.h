// The terminal presenter: graphics frames drawn on the terminal's alternate
// screen with 24-bit colour, two pixels a character cell (an upper half block
// in the upper pixel's colour over the lower pixel's colour), scaled to the
// largest 4:3 picture that fits the terminal and centred. Only the cells that
// changed since the last frame are written again; a picture that stays the
// same is written again whole once a second, which mends a terminal that
// something else wrote on. The text screen is the terminal's normal screen.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "host/presenter.h"

namespace host {

struct CellGrid {
  int columns = 80;
  int rows = 24;
};

// The picture's place on the terminal, in half-cell pixels.
struct TermLayout {
  int width = 0;   // pixels across (one per column)
  int height = 0;  // pixels down (two per row), even
  int left = 0;    // first column used, from 0
  int top = 0;     // first row used, from 0
};
TermLayout term_layout(CellGrid grid);

class TermPresenter final : public Presenter {
 public:
  // Draws on the terminal at `fd`; its size is asked each frame (80 x 24
  // when it cannot be found), unless `fixed` gives one.
  explicit TermPresenter(int fd = 1, CellGrid fixed = {0, 0});
  ~TermPresenter() override;

  void show(const Frame& frame) override;
  void show_text() override;
  // While a frame is up on the alternate screen, of the terminal `fd` is.
  bool hides(int fd) const override;
  std::uint64_t frames_put() const override { return frames_put_; }

 private:
  CellGrid grid() const;
  void encode(const Frame& frame, const TermLayout& layout);
  void flush();

  int fd_;
  CellGrid fixed_;
  bool showing_ = false;  // the alternate screen is up
  CellGrid last_grid_{};  // grid of the last frame drawn
  int last_width_ = 0, last_height_ = 0;
  std::vector<std::uint8_t> last_rgb_;  // the last frame drawn, to skip repeats
  std::vector<std::uint64_t> cells_;    // colours of each cell on the terminal; empty: unknown
  std::string out_;                     // escape sequences of one frame
  std::chrono::steady_clock::time_point last_written_{};  // when a frame was last written
  std::uint64_t frames_put_ = 0;
};

}  // namespace host
