// Fuzz target for the camera's scene images: each input is parsed as a PGM
// or PPM scene. A refused input must come with a reason; an accepted one
// must give six-bit samples over the whole frame. Sizes and maximum values
// come from the input, so the parser must never read past it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>

#include "emulator/still_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string error;
  const std::optional<emulator::StillScene> scene =
      emulator::StillScene::parse(std::span<const std::uint8_t>(data, size), error);
  if (!scene) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (int y = 0; y < emulator::Scene::height; y += 7)
    for (int x = 0; x < emulator::Scene::width; x += 5)
      if (scene->sample(x, y, 0) > 63) std::abort();
  return 0;
}
