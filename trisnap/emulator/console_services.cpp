#include "emulator/console_services.h"

namespace emulator {
namespace {

constexpr int kIdleWaitMs = 10;                         // input poll while a key is awaited
constexpr std::uint64_t kDelayStepNs = 10'000'000;      // redraw chances during a wait

}  // namespace

std::optional<int> ConsoleServices::poll() {
  if (host_ != nullptr) {
    host_->refresh();
    if (std::optional<int> key = host_->poll_key()) return key;
  }
  return input_->poll_byte();
}

void ConsoleServices::idle() {
  if (host_ != nullptr) host_->refresh();
  input_->wait_for_input(kIdleWaitMs);
}

bool ConsoleServices::key_waiting() {
  if (!pending_) pending_ = poll();
  if (!pending_ && input_->ended()) pending_ = kEndOfInputKey;
  return pending_.has_value();
}

int ConsoleServices::read_key() {
  while (!key_waiting()) idle();
  int key = *pending_;
  pending_.reset();
  return key;
}

int ConsoleServices::read_char() {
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
  return static_cast<unsigned char>(line_[line_next_++]);
}

void ConsoleServices::delay_ms(std::uint32_t ms) {
  std::uint64_t left = static_cast<std::uint64_t>(ms) * 1'000'000;
  while (left > 0) {
    const std::uint64_t step = left < kDelayStepNs ? left : kDelayStepNs;
    clock_.advance_ns(step);
    left -= step;
    if (host_ != nullptr) host_->refresh();
  }
}

}  // namespace emulator
