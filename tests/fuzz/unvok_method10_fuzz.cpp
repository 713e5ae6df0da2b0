// Fuzz target for the method-10 decoder: the input's first byte chooses the
// sizes of the loads (and of mid_buf), the rest is an entry's code stream.
// Decoding must stay inside the window, the spare bytes, mid_buf and the
// chunk whatever the stream holds; it keeps at most three bytes over a
// refill; and the output does not depend on how the stream is divided into
// loads, as far as both decodings reach. (Where they stop differs for streams
// that no encoder writes: one load ends at the first end symbol, several go
// on after it; a load that ends with the data may leave bits undecoded that
// could only hold the end symbol of a written stream.)
//
// The same stream also goes through the whole extractor as one entry, read in
// the same loads from an archive that ends right after the entry's data, so
// that the decoder's last bytes have nothing behind them: the run keeps the
// extractor's promises and writes at least the file that one load gives.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "support/entry_run.h"
#include "support/stage_rig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::vector<std::uint8_t> stream(data + 1, data + size);

  vok_test::RigResult whole = vok_test::run_method10_stage(stream);

  vok_test::RigPlan plan;
  plan.load_sizes = {1 + (choice & 7), 1 + (choice >> 3 & 7) * 9};
  plan.mid_capacity = (choice & 0x80) ? 100 : 20000;
  plan.lead = choice & 0x40 ? 0 : 29;
  vok_test::RigResult divided = vok_test::run_method10_stage(stream, plan);

  for (std::size_t kept : divided.kept) {
    if (kept > 3) std::abort();
  }
  const std::size_t common = std::min(whole.output.size(), divided.output.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (divided.output[i] != whole.output[i]) std::abort();
  }

  vok_test::EntryLoads loads;
  loads.sizes = plan.load_sizes;
  loads.end_marker = false;
  const vok_test::EntryRun one_load = vok_test::run_entry(10, stream, 0);
  const vok_test::EntryRun cut = vok_test::run_entry(10, stream, 0, loads);
  if (!one_load.broken.empty() || !cut.broken.empty()) std::abort();
  if (cut.output.size() < one_load.output.size() ||
      !std::equal(one_load.output.begin(), one_load.output.end(), cut.output.begin())) {
    std::abort();
  }
  return 0;
}
