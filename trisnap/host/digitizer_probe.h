// TRISNAP_PROBE=1: the digitizer looked at instead of a run. The probe runs
// DIGITIZE's own port conversation (PROBEDIGITIZER) on the port the
// station's program talks to, over probe_fields fields: the host port of
// TRISNAP_PORT, with the real-time rights asked for first so that the report
// tells what the system allowed (and no note at the first masking does), or
// the emulated PC's digitizer on its virtual time. The report, its verdict
// last as "trisnap: ...", goes to standard output.
#pragma once

#include <cstdint>

#include "host/host_config.h"
#include "host/station.h"

namespace host {

inline constexpr std::uint16_t probe_fields = 10;

// Probes the digitizer, prints the report and returns the exit status
// (realport/probe_verdict.h).
int probe_digitizer(Station& station, const HostConfig& config);

}  // namespace host
