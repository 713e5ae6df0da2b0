// The status codes of trisnap: 0 is success, and each kind of failure has
// one small negative code, the same in every module. An operation that owns
// the screen for the whole run ends the program with the code as its exit
// status, of which the system sees the low byte (-10 gives 246).
#pragma once

#include <cstdint>

inline constexpr std::int16_t PCX_OK = 0;
inline constexpr std::int16_t PCX_NOTFOUND = -2;       // cannot be opened for reading
inline constexpr std::int16_t PCX_HEADERREAD = -3;     // header cannot be read
inline constexpr std::int16_t PCX_NOTPCX = -4;         // first byte is not 10
inline constexpr std::int16_t PCX_CORRUPT = -5;        // image data corrupt or short
inline constexpr std::int16_t PCX_HEADERWRITE = -6;    // header cannot be written
inline constexpr std::int16_t PCX_CREATE = -7;         // output file cannot be created
inline constexpr std::int16_t PCX_SCANLINEWRITE = -8;  // a scan line cannot be written
inline constexpr std::int16_t PCX_ORIGIN = -9;         // origin not 0,0
inline constexpr std::int16_t NOGRAPHICS = -10;        // the graphics library cannot start
inline constexpr std::int16_t NOTENOUGHMEMORY = -11;   // not enough memory
inline constexpr std::int16_t PCX_PALETTEWRITE = -12;  // 256-colour palette cannot be written
// A capture gave up, or its samples were not all taken in time.
inline constexpr std::int16_t PICTUREINCOMPLETE = -13;
