// Test helpers for captures: a window as a request, the sample the camera
// model puts at each place of a capture begun right after
// INITIALIZEDIGITIZER, and a test card scene both as a scene and as a file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "digitize.h"
#include "emulator/scene.h"
#include "emulator/still_scene.h"

namespace testing_support {

struct Window {
  const char* name;
  HORIZMODE hmode;
  VERTMODE vmode;
  std::uint16_t first_line, first_pixel, last_line, last_pixel;
};

// The four requests of the capture sequence: focus, low, mid, high.
extern const Window capture_sequence[4];

IMAGEREQ request_for(const Window& w, std::uint8_t* buffer);
int columns_of(const Window& w);
int rows_of(const Window& w);
inline std::size_t picture_bytes(const Window& w) {
  return static_cast<std::size_t>(columns_of(w)) * static_cast<std::size_t>(rows_of(w));
}

// The sample the camera model puts at column x, row y of a capture that
// begins right after INITIALIZEDIGITIZER: column x's pixel count selects the
// frame column; a NONINTERLACED column x is read from an even field when x
// is even and an odd one otherwise (one field per column, the first even);
// an INTERLACED column reads its even rows from an even field and its odd
// rows from the odd field after it.
std::uint8_t predicted(const emulator::Scene& scene, const Window& w, int x, int y);

// The first few places where `buffer` differs from the prediction, one line
// each ("column X row Y: GOT instead of WANT"); empty when it does not.
std::string mismatches(const emulator::Scene& scene, const Window& w,
                       const std::vector<std::uint8_t>& buffer);

// A 640 x 480 test card whose gray at (x, y) is (7x + 13y) mod 256, as a
// scene and as a binary PGM file written once per process.
emulator::StillScene test_card();
const std::string& test_card_file();

}  // namespace testing_support
