// What a test can ask the ppdev stand-in (ppdev_standin.cpp) while it is
// preloaded into the test's process. A test looks these functions up with
// dlsym, so it links without the stand-in and fails plainly without it.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {

// One ioctl the stand-in answered.
struct TrisnapStandinCall {
  unsigned long request;  // PPWDATA, PPWCONTROL, PPRSTATUS, PPCLAIM, PPRELEASE ...
  std::uint8_t value;     // the byte written or read; 0 for the others
  std::uint64_t time_ns;  // the device model's time when it answered
};

// Starts (non-zero) or stops recording the calls; starting forgets earlier ones.
void trisnap_standin_record(int on);
// The calls recorded, in order.
const TrisnapStandinCall* trisnap_standin_calls(std::size_t* count);
// Pauses made so far, and their total length.
std::size_t trisnap_standin_stalls(std::uint64_t* total_ns);
// Whether the device is open now.
int trisnap_standin_open();

using TrisnapStandinRecordFn = void (*)(int);
using TrisnapStandinCallsFn = const TrisnapStandinCall* (*)(std::size_t*);
using TrisnapStandinStallsFn = std::size_t (*)(std::uint64_t*);
using TrisnapStandinOpenFn = int (*)();
}
