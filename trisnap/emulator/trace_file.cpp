/*
 * Writes bus events to a text file, one line each, through a handle the object owns.
 */
#include "emulator/trace_file.h"

namespace emulator {

std::unique_ptr<TraceFile> TraceFile::create(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) {
    error = "cannot be created";
    return nullptr;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(file));
}

void TraceFile::record(const BusEvent& event) {
  // Indexed by BusEvent::Kind, so the order must follow that enum. Writing 3 to port 0x61 at 1500
  // ns gives "out 61 3 1500".
  static constexpr const char* kinds[] = {"in", "out", "mask", "unmask"};
  const int written =
      std::fprintf(file_.get(), "%s %x %x %llu\n", kinds[static_cast<int>(event.kind)], event.port,
                   event.value, static_cast<unsigned long long>(event.time_ns));
  if (written < 0) good_ = false;
}

}  // namespace emulator
