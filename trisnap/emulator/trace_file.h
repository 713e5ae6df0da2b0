// A trace written to a file as it happens, one line an event:
//   <kind> <port> <value> <time>
// kind is "in", "out", "mask" or "unmask"; port and value are hexadecimal
// (0 for mask and unmask), time is the bus time in decimal nanoseconds.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "emulator/trace.h"

namespace emulator {

class TraceFile final : public TraceSink {
 public:
  // Null (with the reason in `error`) when the file cannot be created.
  static std::unique_ptr<TraceFile> create(const std::string& path, std::string& error);

  void record(const BusEvent& event) override;
  // True while every line has gone out to the stream.
  bool good() const { return good_; }

 private:
  explicit TraceFile(std::FILE* file) : file_(file, std::fclose) {}

  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file_;
  bool good_ = true;
};

}  // namespace emulator
