// A key input of the test's own for the console services.
#pragma once

#include <chrono>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <thread>

#include "emulator/key_source.h"

namespace testing_support {

// Scripted standard input: the bytes given, then (if `ends`) the end.
class ScriptedKeys final : public emulator::KeySource {
 public:
  ScriptedKeys(std::string bytes, bool ends) : bytes_(bytes.begin(), bytes.end()), ends_(ends) {}
  std::optional<int> poll_byte() override {
    ++polls;
    if (bytes_.empty()) return std::nullopt;
    int c = static_cast<unsigned char>(bytes_.front());
    bytes_.pop_front();
    return c;
  }
  bool ended() const override { return ends_ && bytes_.empty(); }
  void wait_for_input(int ms) override {
    ++waits;
    if (waits > 1000) std::abort();   // a read that would never finish
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void read_line(std::string& line) override {
    if (std::optional<int> c = poll_byte()) line += static_cast<char>(*c);
  }
  void add(char c) { bytes_.push_back(c); }
  int polls = 0, waits = 0;

 private:
  std::deque<char> bytes_;
  bool ends_;
};

}  // namespace testing_support
