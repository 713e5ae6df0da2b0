/*
 * Keys pass through one slot, pending_: a test for a key fills it, from the host first and then
 * from the input, and read_key() or read_char() empties it. read_char() otherwise works through
 * line_ and asks for more only once that is used up. Of these functions only delay_ms() moves
 * virtual time; the wall waits just hold the thread until the wall clock reaches a target.
 */
#include "emulator/console_services.h"

#include <chrono>
#include <string>
#include <thread>
#include <utility>

namespace emulator {
namespace {

constexpr int idle_wait_ms = 10;                     // input poll while a key is awaited
constexpr std::uint64_t delay_step_ns = 10'000'000;  // redraw chances during a wait

std::uint64_t wall_ns() {
  using namespace std::chrono;
  return static_cast<std::uint64_t>(
      duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

void ConsoleServices::say_scene_notes() {
  if (scene_ == nullptr) return;
  for (std::string text = scene_->take_note(); !text.empty(); text = scene_->take_note())
    note(platform::plain_note(std::move(text)));
}

void ConsoleServices::set_wall_waits(bool on) {
  wall_waits_ = on;
  mark_pace();
}

void ConsoleServices::mark_pace() {
  pace_wall_ns_ = wall_ns();
  pace_virtual_ns_ = clock_.now_ns();
}

void ConsoleServices::wait_wall_until(std::uint64_t until_ns, bool until_key) {
  for (;;) {
    const std::uint64_t now = wall_ns();
    if (now >= until_ns) return;
    if (host_ != nullptr) host_->refresh();
    // Rounded up, so 200 us left gives a 1 ms step; rounding down would give 0 and spin.
    const std::uint64_t left_ms = (until_ns - now + 999'999) / 1'000'000;
    const int step_ms = static_cast<int>(left_ms < idle_wait_ms ? left_ms : idle_wait_ms);
    if (until_key) {
      if (!pending_) pending_ = poll();
      // Input that ends during the hold breaks it off with pending_ still empty; the next
      // key_waiting() then supplies end_of_input_key.
      if (pending_ || input_->ended()) return;
      input_->wait_for_input(step_ms);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(step_ms));
    }
  }
}

std::optional<int> ConsoleServices::poll() {
  if (host_ != nullptr) {
    host_->refresh();
    if (std::optional<int> key = host_->poll_key()) return key;
  }
  return input_->poll_byte();
}

void ConsoleServices::idle() {
  if (host_ != nullptr) host_->refresh();
  input_->wait_for_input(idle_wait_ms);
}

bool ConsoleServices::key_waiting() {
  say_scene_notes();
  if (!pending_) pending_ = poll();
  if (!pending_ && input_->ended()) pending_ = end_of_input_key;
  if (wall_waits_ && !pending_) {
    // The virtual time since the last test passes on the wall clock too.
    const std::uint64_t spent = clock_.now_ns() - pace_virtual_ns_;
    const std::uint64_t until = pace_wall_ns_ + spent;
    wait_wall_until(until, true);
    // A new stretch starts here even if the program was already late, so lost time is not made up
    // by shorter holds later.
    mark_pace();
  }
  return pending_.has_value();
}

int ConsoleServices::read_key() {
  while (!key_waiting()) idle();
  int key = *pending_;
  pending_.reset();
  if (wall_waits_) mark_pace();
  return key;
}

int ConsoleServices::read_char() {
  say_scene_notes();
  if (pending_) {
    int c = *pending_;
    pending_.reset();
    return c;
  }
  if (line_next_ == line_.size()) {
    line_.clear();
    line_next_ = 0;
    if (host_ != nullptr) host_->refresh();
    input_->read_line(line_);
    if (line_.empty()) return -1;
  }
  // The cast keeps a byte of 0xFF at 255, apart from the -1 for the end of input.
  return static_cast<unsigned char>(line_[line_next_++]);
}

void ConsoleServices::delay_ms(std::uint32_t ms) {
  say_scene_notes();
  const std::uint64_t start_wall = wall_ns();
  const std::uint64_t total = static_cast<std::uint64_t>(ms) * 1'000'000;
  std::uint64_t left = total;
  while (left > 0) {
    const std::uint64_t step = left < delay_step_ns ? left : delay_step_ns;
    clock_.advance_ns(step);
    left -= step;
    if (host_ != nullptr) host_->refresh();
    // Targets count from the start of the delay, so oversleeping does not add up: 25 ms gives
    // targets of 10, 20 and 25 ms.
    if (wall_waits_) wait_wall_until(start_wall + (total - left), false);
  }
  if (wall_waits_) mark_pace();
}

}  // namespace emulator
