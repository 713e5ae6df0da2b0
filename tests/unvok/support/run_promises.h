// What every finished run of the extractor must have kept, whatever the
// archive held: used by the fuzz targets (which abort on a broken promise)
// and the damage campaign (which reports it).
//
// A run extracts into OUT/ over the in-memory services. Its promises:
// - the exit code is 0 or 1;
// - every name it made or opened for output is OUT/ followed by plain names
//   joined by '/' (none empty, ".", "..", or holding '\\' or ':'), and the
//   in-memory layer refused nothing;
// - an exit code of 0 comes without the damaged-archive message, the CRC
//   error and the closing hint;
// - an exit code of 1 ends with the closing hint, the CRC error, the read or
//   write failure, an overwrite question that got no answer, or the line
//   naming an -i pattern that matched no entry.
#pragma once

#include <string>

#include "support/memory_services.h"

namespace vok_test {

inline const std::string read_failure_text = "\r\nUnable to read compressed file\r\n";
inline const std::string write_failure_text = "\r\nUnable to write to data file.\r\n";

// Empty when every promise was kept; else what was broken, for a report.
std::string broken_promise(const MemoryServices& sys, int code);

}  // namespace vok_test
