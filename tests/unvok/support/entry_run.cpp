/*
 * Builds a one-entry archive in memory, runs the whole extractor over it and gathers the results
 * in an EntryRun. The overload that returns a value starts from an empty result and hands over to
 * the one that fills the caller's.
 */
#include "support/entry_run.h"

#include "support/memory_services.h"
#include "support/run_promises.h"

namespace vok_test {

EntryRun run_entry(std::uint8_t method, const Bytes& data, std::uint16_t crc,
                   const EntryLoads& loads) {
  EntryRun run;
  run_entry(run, method, data, crc, loads);
  return run;
}

void run_entry(EntryRun& run, std::uint8_t method, std::span<const std::uint8_t> data,
               std::uint16_t crc, const EntryLoads& loads) {
  ArchiveBuilder b(spare_bytes());
  b.header(method, name_field("E.BIN"), static_cast<std::uint32_t>(data.size()), crc);
  b.raw(data);
  if (loads.end_marker) b.end();

  MemoryServices sys;
  sys.log_data_calls(false);
  sys.set_arguments({"unvok", "A.VOK", "OUT"});
  sys.add_file("A.VOK", b.take());
  sys.add_directory("OUT");
  sys.set_target("OUT/");
  if (loads.short_memory) sys.fail_reservation_size(40000);
  // data_lead counts only here: with sizes empty no load sizes are set.
  if (!loads.sizes.empty()) {
    // A first load of the header alone would make the reader read it again.
    std::vector<std::size_t> sizes;
    sizes.reserve(1 + loads.sizes.size());
    // A data_lead of 0 is raised to 1, so the first read is 30 bytes; a data_lead of 10 gives 39.
    sizes.push_back(29 + (loads.data_lead == 0 ? 1 : loads.data_lead));
    sizes.insert(sizes.end(), loads.sizes.begin(), loads.sizes.end());
    sys.set_load_sizes(std::move(sizes));
  }

  run.code = run_extractor(sys);
  run.console = sys.console();
  sys.swap_bytes("OUT/E.BIN", run.output);
  run.broken = broken_promise(sys, run.code);
}

}  // namespace vok_test
