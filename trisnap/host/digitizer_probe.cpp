/*
 * Runs the digitizer probe and prints its judged result. The rights found on a host port and the
 * measures filled in by the probe both go to judge_probe, whose status becomes the return value.
 */
#include "host/digitizer_probe.h"

#include <cstdio>
#include <string>

#include "digitize.h"
#include "realport/probe_verdict.h"

namespace host {

int probe_digitizer(Station& station, const HostConfig& config) {
  realport::ProbeRights rights;
  std::string where = "on the emulated PC";
  // Without a host port, rights keeps its default values and the report names the emulated PC.
  if (PpdevBackend* port = station.host_port()) {
    RealtimeScheduling& realtime = port->realtime();
    realtime.check_rights();
    rights.host_port = true;
    rights.realtime = realtime.realtime_allowed();
    rights.memory_locked = realtime.memory_locked();
    rights.refused = realtime.refused();
    where = "on " + config.port_device;
  }
  std::printf("Probing the digitizer %s over %u fields\n", where.c_str(), probe_fields);
  // Flushed so the heading is out before the probe starts, even when output is buffered.
  std::fflush(stdout);
  // DIGITIZE keeps the request for as long as the process lives.
  static IMAGEREQ request{};
  request.PRTBASE = emulator::Machine::printer_base;
  INITIALIZEDIGITIZER(&request);
  static realport::ProbeMeasures measures;
  PROBEDIGITIZER(probe_fields, &measures);
  const realport::ProbeReport report = realport::judge_probe(measures, rights, where);
  for (const std::string& line : report.lines) std::printf("  %s\n", line.c_str());
  std::printf("trisnap: %s\n", report.verdict.c_str());
  return report.status;
}

}  // namespace host
