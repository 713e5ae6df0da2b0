// Screen dumps: each graphics screen the machine leaves is written as a
// binary PPM (P6, 8-bit components) named screen-001.ppm, screen-002.ppm ...
// in one directory, which is created when missing.
#pragma once

#include <string>

#include "host/frame.h"

namespace host {

class ScreenDump {
 public:
  explicit ScreenDump(std::string directory) : directory_(std::move(directory)) {}

  // Writes the next numbered file. A failure is reported once on standard
  // error and the run goes on.
  void write(const Frame& frame);

  // The name the next dump gets.
  std::string next_path() const;

 private:
  std::string directory_;
  int next_ = 1;
  bool failed_ = false;  // a failure was already reported
};

}  // namespace host
