// Standard input as the console reads it: one byte a key, never waiting
// longer than asked.
#pragma once

#include <optional>
#include <string>

namespace platform {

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

// The process's standard input; on a terminal it is switched to raw without
// echo on first use.
class StdinKeys final : public KeySource {
 public:
  std::optional<int> poll_byte() override;
  bool ended() const override { return ended_; }
  void wait_for_input(int ms) override;
  void read_line(std::string& line) override;

 private:
  void prepare();

  bool prepared_ = false;
  bool terminal_ = false;   // standard input is a terminal
  bool ended_ = false;      // standard input reached its end
};

}  // namespace platform
