// Fuzz target for the method-10 decoder: the input's first byte chooses the
// sizes of the loads (and of mid_buf), the rest is an entry's code stream.
// Decoding must stay inside the window, the spare bytes, mid_buf and the
// chunk whatever the stream holds; it keeps at most three bytes over a
// refill; and the output does not depend on how the stream is divided into
// loads, as far as both decodings reach.
//
// The reference is the stream decoded from one load that holds all of it,
// which ends at the first end symbol (or where the data runs out). Divided
// into loads, decoding goes on after an end symbol with the next load, so
// what follows it depends on where that load began: only the reference's
// part is the same for every division. (Where two decodings stop at the end
// of the data may also differ for streams that no encoder writes: a load
// that ends with the data may leave bits undecoded that could only hold the
// end symbol of a written stream.)
//
// The same stream also goes through the whole extractor as one entry, read
// in the same loads from an archive that ends right after the entry's data,
// so that the decoder's last bytes have nothing behind them: the run keeps
// the extractor's promises and writes at least the run-length expansion of
// the reference.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "support/archive_builder.h"
#include "support/entry_run.h"
#include "support/stage_rig.h"

namespace {

// The reference's one load: its size is counted in 16 bits, and it holds the
// entry header before the stream and the end marker behind it.
constexpr std::size_t one_load = 0xFFFF;
constexpr std::size_t largest_stream = one_load - 29 - 2;


// The runs of one input, their plans and the reference's expansion, their
// storage kept for the next.
vok_test::RigResult whole, divided;
vok_test::EntryRun cut;
vok_test::RigPlan whole_plan, plan;
vok_test::EntryLoads loads;
vok_test::Bytes expanded;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned choice = data[0];
  const std::span<const std::uint8_t> stream(data + 1, std::min(size - 1, largest_stream));

  whole_plan.in_capacity = one_load;
  vok_test::run_method10_stage(whole, stream, whole_plan);

  plan.load_sizes = {1 + (choice & 7), 1 + (choice >> 3 & 7) * 9};
  plan.mid_capacity = (choice & 0x80) ? 100 : 20000;
  plan.lead = choice & 0x40 ? 0 : 29;
  vok_test::run_method10_stage(divided, stream, plan);

  for (std::size_t kept : divided.kept) {
    if (kept > 3) std::abort();
  }
  const std::size_t common = std::min(whole.output.size(), divided.output.size());
  if (!std::equal(divided.output.begin(),
                  divided.output.begin() + static_cast<std::ptrdiff_t>(common),
                  whole.output.begin())) {
    std::abort();
  }

  loads.sizes = plan.load_sizes;
  loads.end_marker = false;
  vok_test::run_entry(cut, 10, stream, 0, loads);
  if (!cut.broken.empty()) std::abort();
  vok_test::rle_decode(whole.output, expanded);
  if (cut.output.size() < expanded.size() ||
      !std::equal(expanded.begin(), expanded.end(), cut.output.begin())) {
    std::abort();
  }
  return 0;
}
