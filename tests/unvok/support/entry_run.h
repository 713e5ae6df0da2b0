// Runs one extractable entry through the whole extractor over the in-memory
// services, with the archive read in chosen loads: the decoders then meet
// the entry's data cut at arbitrary places, as a slow or odd file would hand
// it over. The archive is the entry's 29-byte header (name E.BIN), its data
// and the end marker (or nothing: the archive ends with the data); the
// command line is "unvok A.VOK OUT".
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace vok_test {

struct EntryRun {
  int code = -1;
  std::string console;
  Bytes output;        // OUT/E.BIN as written
  std::string broken;  // a broken promise of the run (run_promises.h), or empty
};

struct EntryLoads {
  // Sizes of the reads that follow the first, used in turn, the last one
  // repeating; empty: every read fills the input buffer. The first read
  // always takes the header and the first data_lead bytes of data.
  std::vector<std::size_t> sizes;
  std::size_t data_lead = 0;
  bool short_memory = false;  // the 5500-byte input and output buffers
  bool end_marker = true;     // false: the archive ends with the entry's data
};

EntryRun run_entry(std::uint8_t method, const Bytes& data, std::uint16_t crc,
                   const EntryLoads& loads = {});

// The same into run, whose storage (the output's above all) the next run
// into it reuses: for fuzz targets that run entries thousands of times a
// second.
void run_entry(EntryRun& run, std::uint8_t method, std::span<const std::uint8_t> data,
               std::uint16_t crc, const EntryLoads& loads = {});

}  // namespace vok_test
