// Where the console services take keys from: one byte a key, never waiting
// longer than asked. The host's standard input is one source; a machine with
// no keyboard connected has an input that has already ended.
#pragma once

#include <optional>
#include <string>

namespace emulator {

class KeySource {
 public:
  virtual ~KeySource() = default;
  // A byte if one is there; never waits. Nullopt also at the end of input.
  virtual std::optional<int> poll_byte() = 0;
  // True once the input has ended (or cannot be read).
  virtual bool ended() const = 0;
  // Waits up to `ms` milliseconds for input to arrive (it may return early).
  virtual void wait_for_input(int ms) = 0;
  // Waits for what the user enters at once and appends it to `line`: on a
  // terminal one whole line, edited and echoed, with its newline; otherwise
  // one byte. Appends nothing at the end of input.
  virtual void read_line(std::string& line) = 0;
};

// An input that has ended before the first key.
class NoKeys final : public KeySource {
 public:
  std::optional<int> poll_byte() override { return std::nullopt; }
  bool ended() const override { return true; }
  void wait_for_input(int) override {}
  void read_line(std::string&) override {}
};

}  // namespace emulator
