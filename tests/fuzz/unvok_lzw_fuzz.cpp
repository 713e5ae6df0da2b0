// Fuzz target for the LZW decoder of methods 8 and 9, run as one entry
// through the whole extractor. The input's first byte chooses the method
// (bit 0: method 9), the short-memory buffers (bit 1), an archive that ends
// with the entry's data (bit 2) and how much data comes with the header
// (bits 3 to 7); the next four bytes give the sizes of the archive reads
// after the first (1 to 256 bytes each); the rest is the entry's code stream
// (for method 8 its first byte is the largest code width).
//
// Whatever the stream holds, the run keeps the extractor's promises. Read in
// those odd loads (and with the short-memory buffers) it writes the same
// file, shows the same messages and ends with the same exit code as read in
// one piece, and the CRC error is shown exactly when the written bytes do not
// have the stored CRC of 0. An archive that ends right after the data (no end
// marker) still gives the same file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "support/entry_run.h"
#include "support/in_process.h"

namespace {

// The runs of one input and their loads, their storage kept for the next.
vok_test::EntryRun whole, split, cut;
vok_test::EntryLoads loads;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return 0;
  const unsigned choice = data[0];
  const std::uint8_t method = (choice & 1) ? 9 : 8;
  loads.sizes.clear();
  for (std::size_t i = 1; i < 5; ++i) loads.sizes.push_back(1 + data[i]);
  loads.data_lead = choice >> 3;
  loads.short_memory = (choice & 2) != 0;
  loads.end_marker = true;
  const std::span<const std::uint8_t> stream(data + 5, size - 5);

  vok_test::run_entry(whole, method, stream, 0);
  vok_test::run_entry(split, method, stream, 0, loads);

  if (!whole.broken.empty() || !split.broken.empty()) std::abort();
  if (split.code != whole.code || split.console != whole.console || split.output != whole.output) {
    std::abort();
  }
  const bool crc_error = whole.console.find(vok_test::crc_text) != std::string::npos;
  if (crc_error != (vok_test::crc16(whole.output) != 0)) std::abort();

  if (choice & 4) {
    loads.end_marker = false;
    vok_test::run_entry(cut, method, stream, 0, loads);
    if (!cut.broken.empty() || cut.output != whole.output) std::abort();
  }
  return 0;
}
