#include "support/digitizer_rig.h"

namespace testing_support {

platform::Scene patterned_scene() {
  std::vector<std::uint8_t> samples(platform::Scene::width * platform::Scene::height);
  for (int y = 0; y < platform::Scene::height; ++y)
    for (int x = 0; x < platform::Scene::width; ++x)
      samples[y * platform::Scene::width + x] = static_cast<std::uint8_t>((3 * x + 5 * y) % 64);
  return platform::Scene::still(std::move(samples));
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
}

MachineRig::MachineRig(platform::Scene scene, bool digitizer_present)
    : machine_(std::make_unique<platform::Machine>(clock_, std::move(scene), digitizer_present)),
      binding_(std::make_unique<platform::BusBinding>(machine_->bus())) {
  clock_.set_realtime(false);
  reset_digitize_state();
}

MachineRig::~MachineRig() {
  binding_.reset();
  reset_digitize_state();
}

WaveformDevice::WaveformDevice(const platform::Clock& clock, std::vector<Segment> segments,
                               std::uint64_t start_ns)
    : clock_(clock), segments_(std::move(segments)), start_ns_(start_ns) {
  for (const Segment& s : segments_) period_ns_ += s.ns;
}

std::uint8_t WaveformDevice::status() {
  const std::uint64_t now = clock_.now_ns();
  std::uint64_t at = now < start_ns_ ? 0 : (now - start_ns_) % period_ns_;
  for (const Segment& s : segments_) {
    if (at < s.ns) return s.low ? 0x00 : 0x08;
    at -= s.ns;
  }
  return 0x08;
}

}  // namespace testing_support
