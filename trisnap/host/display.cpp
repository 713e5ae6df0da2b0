#include "host/display.h"

#include <unistd.h>

#include <cstdio>
#include <utility>

namespace host {

Display::Display(emulator::VgaAdapter& adapter, std::unique_ptr<Presenter> presenter,
                 std::optional<ScreenDump> dump)
    : adapter_(adapter), presenter_(std::move(presenter)), dump_(std::move(dump)) {
  adapter_.add_observer(this);
}

Display::~Display() {
  finish();
  adapter_.remove_observer(this);
}

void Display::tick(clock::time_point now, bool drawn) {
  if (finished_) return;
  if (!(drawn && new_mode_) && now - last_redraw_ < frame_interval) return;
  last_redraw_ = now;
  if (drawn) new_mode_ = false;
  if (!adapter_.graphics()) return;
  render(adapter_, frame_);
  show_frame();
}

void Display::show_frame() {
  presenter_->show(frame_);
  std::swap(frame_, shown_);
  screen_shown_ = true;
}

void Display::mode_changing(const emulator::VgaAdapter& adapter, emulator::VideoMode next) {
  // What the program printed reaches its reader before the screen changes.
  std::fflush(stdout);
  if (finished_) return;
  // A screen that was shown is shown once more before it is left when its
  // picture changed since: the program can draw a picture and capture the
  // next one in less than a frame interval of wall time.
  const bool show_again = adapter.graphics() && screen_shown_ && watched();
  if (adapter.graphics() && (dump_ || show_again)) {
    render(adapter, frame_);
    if (dump_) dump_->write(frame_);
    if (show_again && frame_.rgb != shown_.rgb) show_frame();
  }
  if (next == emulator::VideoMode::text) {
    presenter_->show_text();
    say_held();
  }
  last_redraw_ = {};  // show the new mode at the next tick
  new_mode_ = true;
  screen_shown_ = false;
}

void Display::finish() {
  if (finished_) return;
  if (adapter_.graphics() && dump_) {
    render(adapter_, frame_);
    dump_->write(frame_);
  }
  presenter_->show_text();
  presenter_ = std::make_unique<NullPresenter>();  // closes a window now, not never
  finished_ = true;
  say_held();
}

void Display::note(const platform::Note& note) {
  // Standard output first, as on the text screen the two keep their order.
  std::fflush(stdout);
  if (presenter_->hides(STDERR_FILENO)) {
    held_.push_back(note);
  } else {
    platform::say(note);
  }
}

void Display::say_held() {
  std::fflush(stdout);
  for (std::size_t i = 0; i < held_.size();) {
    platform::Note sum = held_[i];
    std::uint64_t notes = 1;
    for (++i; i < held_.size() && !sum.tally.empty() && held_[i].tally == sum.tally &&
              held_[i].summed == sum.summed;
         ++i, ++notes) {
      sum.counts[0] += held_[i].counts[0];
      sum.counts[1] += held_[i].counts[1];
    }
    if (!sum.tally.empty() && sum.summed != nullptr)
      sum.text = sum.summed(sum.tally, sum.counts, notes);
    platform::say(sum);
  }
  held_.clear();
}

}  // namespace host
