// What the camera sees: a 640 x 480 frame of 6-bit samples that may change
// with time. The digitizer asks for one sample at a time, at the moment it
// takes it; a scene answers from an image (still_scene.h), from its own
// drawing (test_scene.h) or from any other source of frames.
#pragma once

#include <cstdint>
#include <string>

namespace emulator {

class Scene {
 public:
  static constexpr int width = 640;
  static constexpr int height = 480;

  virtual ~Scene() = default;

  // The sample (0..63) at frame column x, row y at time t_ns of the
  // machine's clock; 0 outside the frame.
  virtual std::uint8_t sample(int x, int y, std::uint64_t t_ns) const = 0;

  // Whether samples change with time.
  virtual bool moving() const = 0;

  // A note for the person running the program about what the scene met
  // (a video found damaged), the text after "trisnap: ", each given once;
  // empty when there is none. Asked for where notes can be said.
  virtual std::string take_note() { return {}; }
};

}  // namespace emulator
