// Files in memory: the modes a stream is opened with, what its reads, writes
// and seeks do to the bytes, and the PCX module run on a bound file system
// in memory, giving the same files, codes and messages as on the disk and
// touching nothing there.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "pcx/pcx.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/machine_binding.h"
#include "support/memory_files.h"
#include "support/pcx_picture_files.h"

namespace {

using testing_support::MemoryFileSystem;
using Bytes = MemoryFileSystem::Bytes;

Bytes bytes_of(const std::string& text) { return Bytes(text.begin(), text.end()); }

// The whole of what a stream reads from where it stands.
std::string rest_of(std::FILE* stream) {
  std::string out;
  for (int c = std::getc(stream); c != EOF; c = std::getc(stream)) out += static_cast<char>(c);
  return out;
}

TEST(MemoryFiles, ModesOpenCreateTruncateOrRefuse) {
  struct Case {
    const char* mode;
    bool exists;          // "OLD" holds "old" before the open
    int error;            // errno of a refused open, 0 when it opens
    const char* read;     // what the stream reads at once
    const char* after;    // the file after writing "new" and closing
  };
  const Case cases[] = {
      {"rb", true, 0, "old", "old"},   // the write fails on a read-only stream
      {"rb", false, ENOENT, "", ""},
      {"r+b", true, 0, "old", "oldnew"},
      {"wb", true, 0, "", "new"},
      {"w+b", false, 0, "", "new"},
      {"ab", true, 0, "", "oldnew"},
      {"a+b", true, 0, "old", "oldnew"},
      {"wx", true, EEXIST, "", "old"},
      {"wx", false, 0, "", "new"},
      {"zb", true, EINVAL, "", "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + (c.exists ? " on a file" : " on no file"));
    MemoryFileSystem files;
    if (c.exists) files.put("OLD", bytes_of("old"));
    errno = 0;
    std::FILE* stream = files.open("OLD", c.mode);
    if (c.error != 0) {
      EXPECT_EQ(stream, nullptr);
      EXPECT_EQ(errno, c.error);
    } else {
      ASSERT_NE(stream, nullptr);
      EXPECT_EQ(rest_of(stream), c.read);
      std::fseek(stream, 0, SEEK_CUR);   // a read is followed by a seek before a write
      std::fputs("new", stream);
      std::fclose(stream);
    }
    const Bytes* after = files.find("OLD");
    if (*c.after == '\0') {
      EXPECT_TRUE(after == nullptr || after->empty());
    } else {
      ASSERT_NE(after, nullptr);
      EXPECT_EQ(*after, bytes_of(c.after));
    }
  }
}

TEST(MemoryFiles, StreamsReadWriteAndSeekLikeDiskFiles) {
  MemoryFileSystem files;
  std::FILE* stream = files.open("F", "w+b");
  ASSERT_NE(stream, nullptr);
  // Eight thousand bytes go through the stream's buffer in several blocks.
  for (int i = 0; i < 8000; ++i) std::putc(i % 251, stream);
  ASSERT_EQ(std::fseek(stream, 10, SEEK_SET), 0);
  EXPECT_EQ(std::getc(stream), 10);
  ASSERT_EQ(std::fseek(stream, -1, SEEK_END), 0);
  EXPECT_EQ(std::getc(stream), 7999 % 251);
  EXPECT_EQ(std::getc(stream), EOF);
  EXPECT_NE(std::fseek(stream, -1, SEEK_SET), 0) << "no position before the start";
  // A write past the end leaves zeros in the gap.
  ASSERT_EQ(std::fseek(stream, 8002, SEEK_SET), 0);
  std::putc('x', stream);
  EXPECT_EQ(std::ftell(stream), 8003);
  ASSERT_EQ(std::fclose(stream), 0);

  const Bytes* file = files.find("F");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(file->size(), 8003u);
  EXPECT_EQ((*file)[250], 250);
  EXPECT_EQ((*file)[251], 0);
  EXPECT_EQ((*file)[8000], 0);
  EXPECT_EQ((*file)[8001], 0);
  EXPECT_EQ((*file)[8002], 'x');
}

TEST(MemoryFiles, RemovedFileLivesOnInTheStreamsOpenOnIt) {
  MemoryFileSystem files;
  files.put("F", bytes_of("kept"));
  std::FILE* stream = files.open("F", "rb");
  ASSERT_NE(stream, nullptr);
  EXPECT_TRUE(files.remove("F"));
  EXPECT_FALSE(files.remove("F"));
  EXPECT_EQ(files.find("F"), nullptr);
  EXPECT_EQ(files.open("F", "rb"), nullptr);
  EXPECT_EQ(rest_of(stream), "kept");
  std::fclose(stream);
}

// The bound file system serves the program's opens; without one given, a
// binding opens the host's files.
TEST(MemoryFiles, BindingChoosesWhereTheProgramsFilesAre) {
  pcxtest::ScratchDir dir;
  const std::string on_disk = (dir / "D").string();
  pcxtest::write_file(on_disk, bytes_of("disk"));
  MemoryFileSystem memory;
  memory.put(on_disk, bytes_of("memory"));

  auto read_through_binding = [&] {
    std::FILE* stream = files::open(on_disk.c_str(), "rb");
    if (stream == nullptr) return std::string("(none)");
    std::string text = rest_of(stream);
    std::fclose(stream);
    return text;
  };
  EXPECT_EQ(read_through_binding(), "disk");
  {
    platform::MachineBinding in_memory(platform::bound().machine(), memory);
    EXPECT_EQ(read_through_binding(), "memory");
  }
  EXPECT_EQ(read_through_binding(), "disk");
}

std::string captured(const std::function<void()>& run) {
  testing::internal::CaptureStdout();
  run();
  std::fflush(stdout);
  return testing::internal::GetCapturedStdout();
}

// The same reads and writes once on the disk and once in memory: the same
// codes, messages and written bytes, and in memory nothing reaches the disk.
TEST(MemoryFiles, PcxModuleWorksTheSameInMemoryAsOnDisk) {
  const pcxtest::Picture pictures[] = {pcxtest::chunky_picture(), pcxtest::planar_picture(480)};
  for (const pcxtest::Picture& picture : pictures) {
    SCOPED_TRACE(std::to_string(picture.width) + " x " + std::to_string(picture.height));
    pcxtest::ScratchDir dir;
    const std::string in = (dir / "IN.PCX").string();
    const std::string out = (dir / "OUT").string();   // written as OUT.pcx
    const std::string missing = (dir / "NONE").string();

    struct Outcome {
      std::string said;
      std::int16_t read = 1, written = 1, not_found = 1;
      Bytes pixels;
    };
    auto run = [&] {
      Outcome o;
      o.said = captured([&] {
        std::uint8_t* image = nullptr;
        o.read = READPCXFILETOBUF(in.c_str(), &image);
        if (o.read != PCX_OK) return;
        o.pixels.assign(image, image + picture.pixels.size());
        o.written = WRITEPCXFILEFROMBUF(out.c_str(), image);
        std::uint8_t* none = nullptr;
        o.not_found = READPCXFILETOBUF(missing.c_str(), &none);
      });
      return o;
    };

    const Bytes file = pcxtest::pcx_file(picture);
    pcxtest::write_file(in, file);
    const Outcome disk = run();
    const Bytes written_on_disk = pcxtest::read_file(out + ".pcx");
    std::filesystem::remove(out + ".pcx");

    MemoryFileSystem memory;
    memory.put(in, file);
    std::filesystem::remove(in);
    Outcome in_memory;
    {
      platform::MachineBinding bind(platform::bound().machine(), memory);
      in_memory = run();
    }
    EXPECT_EQ(disk.read, PCX_OK);
    EXPECT_EQ(disk.written, PCX_OK);
    EXPECT_EQ(disk.not_found, PCX_NOTFOUND);
    EXPECT_EQ(disk.pixels, picture.pixels);
    EXPECT_EQ(in_memory.said, disk.said);
    EXPECT_EQ(in_memory.said, "PCX file: " + missing + ".pcx not found\n");
    EXPECT_EQ(in_memory.read, disk.read);
    EXPECT_EQ(in_memory.written, disk.written);
    EXPECT_EQ(in_memory.not_found, disk.not_found);
    EXPECT_EQ(in_memory.pixels, disk.pixels);
    const Bytes* written_in_memory = memory.find(out + ".pcx");
    ASSERT_NE(written_in_memory, nullptr);
    EXPECT_EQ(*written_in_memory, written_on_disk);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "the run in memory wrote to the disk";
  }
}

TEST(MemoryFiles, RawImagesRoundTripInMemory) {
  MemoryFileSystem memory;
  platform::MachineBinding bind(platform::bound().machine(), memory);
  auto* buffer = static_cast<std::uint8_t*>(console::alloc_zeroed(6, 1));
  ASSERT_NE(buffer, nullptr);
  for (std::uint8_t i = 0; i < 6; ++i) buffer[i] = i;   // 2 columns of 3
  ASSERT_EQ(WRITERAWIMAGEFILEFROMBUF("RAW", 2, 3, 1, buffer), PCX_OK);
  ASSERT_NE(memory.find("RAW"), nullptr);
  EXPECT_EQ(*memory.find("RAW"), (Bytes{0, 3, 1, 4, 2, 5}));
  std::uint8_t* back = nullptr;
  ASSERT_EQ(READRAWIMAGEFILETOBUF("RAW", 3, 2, &back), PCX_OK);
  EXPECT_EQ(Bytes(back, back + 6), (Bytes{0, 3, 1, 4, 2, 5}));
  console::release(back);
  std::uint8_t sentinel = 0;
  std::uint8_t* none = &sentinel;
  EXPECT_EQ(captured([&] { READRAWIMAGEFILETOBUF("GONE", 3, 2, &none); }),
            "Cannot open image data file: GONE\n");
  EXPECT_EQ(none, nullptr);
}

}  // namespace
