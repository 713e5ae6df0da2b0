#include "support/entry_run.h"

#include "support/memory_services.h"
#include "support/run_promises.h"

namespace vok_test {

EntryRun run_entry(std::uint8_t method, const Bytes& data, std::uint16_t crc,
                   const EntryLoads& loads) {
  ArchiveBuilder b;
  b.header(method, name_field("E.BIN"), static_cast<std::uint32_t>(data.size()), crc);
  b.raw(data);
  if (loads.end_marker) b.end();

  MemoryServices sys;
  sys.log_data_calls(false);
  sys.set_arguments({"unvok", "A.VOK", "OUT"});
  sys.add_file("A.VOK", b.bytes());
  sys.add_directory("OUT");
  sys.set_target("OUT/");
  if (loads.short_memory) sys.fail_reservation_size(40000);
  if (!loads.sizes.empty()) {
    // A first load of the header alone would make the reader read it again.
    std::vector<std::size_t> sizes{29 + (loads.data_lead == 0 ? 1 : loads.data_lead)};
    sizes.insert(sizes.end(), loads.sizes.begin(), loads.sizes.end());
    sys.set_load_sizes(sizes);
  }

  EntryRun run;
  run.code = run_extractor(sys);
  run.console = sys.console();
  if (const auto* f = sys.file("OUT/E.BIN")) run.output = f->bytes;
  run.broken = broken_promise(sys, run.code);
  return run;
}

}  // namespace vok_test
