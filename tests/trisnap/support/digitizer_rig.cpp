#include "support/digitizer_rig.h"

#include <algorithm>

namespace testing_support {

emulator::StillScene patterned_scene() {
  std::vector<std::uint8_t> samples(emulator::Scene::width * emulator::Scene::height);
  for (int y = 0; y < emulator::Scene::height; ++y)
    for (int x = 0; x < emulator::Scene::width; ++x)
      samples[y * emulator::Scene::width + x] = static_cast<std::uint8_t>((3 * x + 5 * y) % 64);
  return emulator::StillScene(std::move(samples));
}

void reset_digitize_state() {
  DATAPORT = 0;
  STATUSPORT = 0;
  CONTROLPORT = 0;
  REQUESTPTR = nullptr;
  READYFLAG = 0;
  FIELDSYNCED = 0;
  SECONDFIELD = 0;
  COLUMNSTART = nullptr;
  FIELDCLOCK = realport::FieldClock{};
  RETAKENSAMPLES = 0;
  RETAKENFIELDS = 0;
  MISSINGSAMPLES = 0;
}

namespace {

emulator::MachineConfig rig_config(bool digitizer_present) {
  emulator::MachineConfig config;
  config.digitizer_present = digitizer_present;
  return config;
}

}  // namespace

MachineRig::MachineRig(emulator::StillScene scene, bool digitizer_present)
    : BoundMachine(std::make_unique<emulator::StillScene>(std::move(scene)),
                   rig_config(digitizer_present)) {
  reset_digitize_state();
}

MachineRig::~MachineRig() { reset_digitize_state(); }

WaveformDevice::WaveformDevice(const emulator::Clock& clock, std::vector<Segment> segments,
                               std::uint64_t start_ns)
    : ParallelDevice(clock), segments_(std::move(segments)), start_ns_(start_ns) {
  // The segments must add up to more than 0 ns, since status_at takes a remainder by this sum.
  for (const Segment& s : segments_) period_ns_ += s.ns;
}

emulator::ParallelDevice::Status WaveformDevice::status_at(std::uint64_t now) {
  // Before the start the waveform stands at the start of its first segment.
  const std::uint64_t from = std::max(now, start_ns_);
  // With low 100 ns, high 300 ns and a start at 1000, time 1450 is 450 % 400 = 50 ns into the low
  // segment, so the status is 0x00, held until 1500.
  std::uint64_t at = (from - start_ns_) % period_ns_;
  for (const Segment& s : segments_) {
    if (at < s.ns) return {static_cast<std::uint8_t>(s.low ? 0x00 : 0x08), from + (s.ns - at)};
    at -= s.ns;
  }
  return {0x08, now + 1};
}

}  // namespace testing_support
