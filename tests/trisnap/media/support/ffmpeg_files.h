// Test pictures and videos made at test time: patterns written as PGM/PPM
// or raw frames by the test, encoded by the ffmpeg command-line tool into
// the formats the scene must read.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<std::uint8_t>;

// Whether the ffmpeg command-line tool is on the PATH.
bool ffmpeg_tool_present();

// Runs `ffmpeg -y <arguments>` quietly; true when it succeeded.
bool run_ffmpeg(const std::string& arguments);

// A fresh folder below the temporary folder, of this test and process alone.
std::string scratch_folder(const std::string& name);

void write_bytes(const std::string& path, const Bytes& bytes);

// A binary PGM (gray) or PPM (colour) file of the given raster, maxval 255.
Bytes pnm_file(std::uint32_t width, std::uint32_t height, bool colour, const Bytes& raster);

// The 640 x 480 samples the PGM/PPM scene parser makes of a file's bytes.
Bytes scene_samples(const Bytes& pnm);

}  // namespace testing_support
