// Raw image files: reading into a new buffer (exact, longer and shorter
// files, files that cannot be opened, short memory) and writing in buffer
// order or transposed, with who owns the buffer after each outcome.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "pcx/pcx.h"
#include "platform/console.h"
#include "support/pcx_picture_files.h"

namespace {

using pcxtest::Bytes;

// A buffer from the memory for large blocks, as the operations expect.
std::uint8_t* new_buffer(const Bytes& content) {
  auto* block = static_cast<std::uint8_t*>(console::alloc_zeroed(
      static_cast<std::uint32_t>(content.size()), 1));
  // A failed allocation is handed on as null for the test to assert, and empty content skips the
  // copy because an empty vector's data pointer may be null.
  if (block != nullptr && !content.empty()) std::memcpy(block, content.data(), content.size());
  return block;
}

struct ReadOutcome {
  std::int16_t code;
  std::string said;
  Bytes pixels;        // the buffer's content on success
  bool null_stored;    // the caller's pointer holds null afterwards
};

ReadOutcome read_raw(const std::string& name, std::uint16_t width, std::uint16_t height) {
  // The caller's pointer starts at a local byte instead of null, so a null found afterwards must
  // have been stored by the reader.
  std::uint8_t sentinel = 0;
  std::uint8_t* buffer = &sentinel;
  testing::internal::CaptureStdout();
  ReadOutcome out{};
  out.code = READRAWIMAGEFILETOBUF(name.c_str(), width, height, &buffer);
  // The capture works on the file descriptor, so text that stdio still buffers is pushed out
  // before it is collected.
  std::fflush(stdout);
  out.said = testing::internal::GetCapturedStdout();
  out.null_stored = buffer == nullptr;
  // Only a block made by the reader may be copied and released; the sentinel is a stack byte that
  // the allocator does not own.
  if (out.code == 0 && buffer != nullptr && buffer != &sentinel) {
    // Widening one factor keeps the product unsigned. Two 16-bit operands would both become int,
    // which 65535 * 65535 exceeds.
    out.pixels.assign(buffer, buffer + std::uint32_t{width} * height);
    console::release(buffer);
  }
  return out;
}

// The bytes run 1, 14, 27 and so on, wrapping at 256. As 13 is odd, no value repeats within 256
// bytes, so shifted data shows. A shorter run equals the start of a longer one, which the tests
// below use.
Bytes counting(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + 1);
  return bytes;
}

TEST(RawImageRead, LoadsTheFirstRasterBytesOfAFileLongEnough) {
  pcxtest::ScratchDir dir;
  struct Case {
    const char* what;
    std::size_t file_size;
    std::uint16_t width, height;
  };
  const Case cases[] = {
      {"exact 640 x 480", 640 * 480, 640, 480},
      {"longer than 2 x 3", 100, 2, 3},
      {"one row of one", 1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes bytes = counting(c.file_size);
    pcxtest::write_file(dir / "IMAGE.RAW", bytes);
    // Taken before the read and compared after read_raw has released its buffer, so a block left
    // allocated shows as missing memory.
    const std::uint32_t memory = console::free_memory();
    const ReadOutcome got = read_raw((dir / "IMAGE.RAW").string(), c.width, c.height);
    EXPECT_EQ(got.code, 0);
    EXPECT_EQ(got.said, "");
    // Only width * height bytes are expected: the 2 x 3 case takes 6 of the file's 100 bytes.
    EXPECT_EQ(got.pixels, Bytes(bytes.begin(), bytes.begin() + std::uint32_t{c.width} * c.height));
    EXPECT_EQ(console::free_memory(), memory);
  }
}

TEST(RawImageRead, FailuresStoreNullAndKeepNoBuffer) {
  pcxtest::ScratchDir dir;
  pcxtest::write_file(dir / "SHORT.RAW", counting(640 * 480 - 1));
  pcxtest::write_file(dir / "EMPTY.RAW", {});
  const std::string missing = (dir / "MISSING.RAW").string();
  struct Case {
    const char* what;
    std::string name;
    std::uint16_t width, height;
    std::int16_t code;
    std::string said;
  };
  // The last case names a missing file but expects the memory message, so the memory check has to
  // come before the open. A folder is expected to fail like a short file, with -5 and no message,
  // and not like a missing one.
  const Case cases[] = {
      {"one byte short", (dir / "SHORT.RAW").string(), 640, 480, -5, ""},
      {"empty file", (dir / "EMPTY.RAW").string(), 2, 3, -5, ""},
      {"missing file", missing, 2, 3, -2, "Cannot open image data file: " + missing + "\n"},
      {"a folder", dir.path().string(), 2, 3, -5, ""},
      {"raster above the memory", missing, 65535, 65535, -11, "Not enough memory for image!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint32_t memory = console::free_memory();
    const int descriptors = pcxtest::open_descriptors();
    const ReadOutcome got = read_raw(c.name, c.width, c.height);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.said, c.said);
    EXPECT_TRUE(got.null_stored);
    EXPECT_EQ(console::free_memory(), memory) << "the buffer is released";
    EXPECT_EQ(pcxtest::open_descriptors(), descriptors) << "the file is closed";
  }
}

TEST(RawImageRead, FreeMemoryMustExceedTheRaster) {
  pcxtest::ScratchDir dir;
  pcxtest::write_file(dir / "IMAGE.RAW", counting(320 * 200));
  const std::string name = (dir / "IMAGE.RAW").string();
  // Leave exactly 320 x 200 bytes free: equal is not enough, one row less is.
  void* hog = console::alloc_zeroed(console::free_memory() - 320 * 200, 1);
  ASSERT_NE(hog, nullptr);
  // The allocation must cost exactly the size asked for, or the limit tested below would shift.
  ASSERT_EQ(console::free_memory(), 320u * 200u);

  const ReadOutcome refused = read_raw(name, 320, 200);
  EXPECT_EQ(refused.code, -11);
  EXPECT_EQ(refused.said, "Not enough memory for image!\n");
  EXPECT_TRUE(refused.null_stored);

  // One row less needs 63,680 bytes, which leaves 320 of the 64,000 free.
  const ReadOutcome loaded = read_raw(name, 320, 199);
  EXPECT_EQ(loaded.code, 0);
  EXPECT_EQ(loaded.pixels, Bytes(counting(320 * 199)));
  console::release(hog);
}

TEST(RawImageWrite, WritesInBufferOrderOrTransposedAndReleasesTheBuffer) {
  pcxtest::ScratchDir dir;
  struct Case {
    const char* what;
    std::uint16_t width, height, transpose;
    Bytes buffer, file;
  };
  // A 2 x 3 picture held as 2 columns of 3 bytes.
  const Case cases[] = {
      {"2 x 3 transposed", 2, 3, 1, {0, 1, 2, 3, 4, 5}, {0, 3, 1, 4, 2, 5}},
      {"2 x 3 in buffer order", 2, 3, 0, {0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}},
      {"3 x 2 transposed", 3, 2, 7, {0, 1, 2, 3, 4, 5}, {0, 2, 4, 1, 3, 5}},
      {"1 x 1", 1, 1, 1, {9}, {9}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Measured before the buffer exists, so equal memory at the end means the writer gave the
    // block back. The failure test below measures after the allocation, since there the block must
    // stay.
    const std::uint32_t memory = console::free_memory();
    std::uint8_t* buffer = new_buffer(c.buffer);
    ASSERT_NE(buffer, nullptr);
    testing::internal::CaptureStdout();
    const std::int16_t code = WRITERAWIMAGEFILEFROMBUF((dir / "OUT.RAW").c_str(), c.width,
                                                       c.height, c.transpose, buffer);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pcxtest::read_file(dir / "OUT.RAW"), c.file);
    EXPECT_EQ(console::free_memory(), memory) << "the buffer was released";
  }
}

TEST(RawImageWrite, ColumnOrderPictureBecomesRowOrderFile) {
  pcxtest::ScratchDir dir;
  // Column x, row y holds x + 3y, so the file must count 0, 1, 2 ... per row.
  Bytes columns(640 * 480);
  for (int x = 0; x < 640; ++x) {
    // The values wrap at 256: column 639, row 479 gives 2076, stored as 28.
    for (int y = 0; y < 480; ++y) columns[x * 480 + y] = static_cast<std::uint8_t>(x + 3 * y);
  }
  Bytes rows(640 * 480);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) rows[y * 640 + x] = static_cast<std::uint8_t>(x + 3 * y);
  }
  // A successful write releases the buffer, so the test keeps no pointer to it; releasing it here
  // would be a second release.
  ASSERT_EQ(WRITERAWIMAGEFILEFROMBUF((dir / "HIGH.RAW").c_str(), 640, 480, 1, new_buffer(columns)), 0);
  EXPECT_EQ(pcxtest::read_file(dir / "HIGH.RAW"), rows);
}

TEST(RawImageWrite, FailuresLeaveTheBufferWithTheCaller) {
  pcxtest::ScratchDir dir;
  const std::string no_folder = (dir / "NOFOLDER" / "OUT.RAW").string();
  struct Case {
    const char* what;
    std::string name;
    std::uint16_t width, height, transpose;
    std::string said;
  };
  const Case cases[] = {
      {"folder missing", no_folder, 2, 3, 0, "Cannot open image data output file: " + no_folder + "\n"},
      {"a folder", dir.path().string(), 2, 3, 1,
       "Cannot open image data output file: " + dir.path().string() + "\n"},
      // A full device: a large picture fails while it is written, a small
      // one only when its buffered bytes are flushed on closing.
      {"full device, 640 x 480 transposed", "/dev/full", 640, 480, 1, ""},
      {"full device, 640 x 480 in order", "/dev/full", 640, 480, 0, ""},
      {"full device, 2 x 3", "/dev/full", 2, 3, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::uint8_t* buffer = new_buffer(counting(std::uint32_t{c.width} * c.height));
    ASSERT_NE(buffer, nullptr);
    const std::uint32_t memory = console::free_memory();
    const int descriptors = pcxtest::open_descriptors();
    testing::internal::CaptureStdout();
    const std::int16_t code =
        WRITERAWIMAGEFILEFROMBUF(c.name.c_str(), c.width, c.height, c.transpose, buffer);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.said);
    // Failing to open, to write and to close share one code; only a failed open also prints a
    // message.
    EXPECT_EQ(code, -7);
    EXPECT_EQ(console::free_memory(), memory) << "the buffer is still the caller's";
    EXPECT_EQ(pcxtest::open_descriptors(), descriptors) << "the file is closed";
    // Byte 1 must still be 14, which shows that the block was neither cleared nor overwritten
    // there.
    EXPECT_EQ(buffer[1], counting(2)[1]) << "the buffer is intact";
    // After a failure the caller still owns the buffer and has to release it.
    console::release(buffer);
  }
}

}  // namespace
