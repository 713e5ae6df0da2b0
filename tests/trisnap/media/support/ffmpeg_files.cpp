/*
 * Makes input files for the media tests and works out the samples to expect from them. Tests take
 * a folder, write raw or PNM bytes into it, may have the ffmpeg tool encode them, and compare what
 * a scene yields with what StillScene gives for the same picture.
 */
#include "media/support/ffmpeg_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "emulator/still_scene.h"

namespace testing_support {

bool ffmpeg_tool_present() { return std::system("ffmpeg -version > /dev/null 2>&1") == 0; }

// The arguments go through the shell unquoted, so a path with spaces would split. With -y an
// existing output is overwritten without a prompt.
bool run_ffmpeg(const std::string& arguments) {
  const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + arguments;
  return std::system(command.c_str()) == 0;
}

std::string scratch_folder(const std::string& name) {
  // Test cases may run at once in separate processes: each has its own folder.
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string unique =
      name + "-" + (test != nullptr ? test->name() : "") + "-" + std::to_string(getpid());
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / unique;
  // A process id can recur, so files left by an earlier run are removed first.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // Callers append file names directly, hence the closing slash.
  return folder.string() + "/";
}

void write_bytes(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // A failure here returns from this function only; the calling test runs on.
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

Bytes pnm_file(std::uint32_t width, std::uint32_t height, bool colour, const Bytes& raster) {
  const std::string header = std::string(colour ? "P6 " : "P5 ") + std::to_string(width) + " " +
                             std::to_string(height) + " 255\n";
  Bytes bytes(header.begin(), header.end());
  bytes.insert(bytes.end(), raster.begin(), raster.end());
  return bytes;
}

Bytes scene_samples(const Bytes& pnm) {
  std::string error;
  const std::optional<emulator::StillScene> scene = emulator::StillScene::parse(pnm, error);
  EXPECT_TRUE(scene) << error;
  Bytes samples;
  samples.reserve(640 * 480);
  // Row by row, so (x, y) is at y * 640 + x; a failed parse still gives 307200 zeros, keeping such
  // indexes in range.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) samples.push_back(scene ? scene->sample(x, y, 0) : 0);
  return samples;
}

}  // namespace testing_support
