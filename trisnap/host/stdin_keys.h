// Standard input as the console reads it: one byte a key, never waiting
// longer than asked.
#pragma once

#include <optional>
#include <string>

#include "emulator/key_source.h"

namespace host {

// The process's standard input; on a terminal it is switched to raw without
// echo on first use.
class StdinKeys final : public emulator::KeySource {
 public:
  std::optional<int> poll_byte() override;
  bool ended() const override { return ended_; }
  void wait_for_input(int ms) override;
  void read_line(std::string& line) override;

 private:
  void prepare();

  bool prepared_ = false;
  bool terminal_ = false;  // standard input is a terminal
  bool ended_ = false;     // standard input reached its end
};

}  // namespace host
