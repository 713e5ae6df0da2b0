// Test-side VOK archive builder.
//
// Every test states its archive in a few lines:
//
//   vok_test::ArchiveBuilder b;
//   b.info(20, "Sample archive");                      // archive information entry
//   b.stored("A.TXT", text);                            // method 2, CRC computed
//   b.packed("B.BIN", data);                            // method 3, run-length coded here
//   b.method8("E.BIN", data, 12).method9("F.TXT", text).method10("G.TXT", text);
//   b.directory("SUB").stored("C.TXT", more).end_directory();
//   b.file("D.DAT", 8, lzw_payload, vok_test::crc16(original));   // any method, given payload
//   b.end();                                            // the two-byte end marker
//   std::vector<std::uint8_t> bytes = b.bytes();
//
// Payloads handed to file() are stored as given (already compressed for methods
// 8, 9 and 10); stored(), packed(), method8(), method9() and method10() produce
// their methods from the original bytes with the test-side encoders. After garble("password") the
// data of every following file entry is garbled the way the extractor un-garbles it: XOR with the
// upper-cased password, restarting at its first character for each entry. Information, directory
// and raw bytes are never garbled.
//
// Damaged archives: header() writes any 29-byte header with a raw 13-byte name
// field, raw() appends arbitrary bytes, and size() gives the current length so
// a test can cut the archive at a known offset.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vok_test {

using Bytes = std::vector<std::uint8_t>;

// CRC-16 as the extractor checks it (reflected 0xA001, initial 0, no final XOR),
// computed bit by bit from crc (0 for a whole file), independent of the
// extractor's tables.
std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc = 0);
std::uint16_t crc16(const Bytes& data);

// Run-length coding of methods 3, 8 and 10: 0x90 0x00 is a literal 0x90,
// 0x90 c repeats the last literal c - 1 more times. Runs of three or more
// equal bytes become marker pairs; the output never begins with a run.
Bytes rle_encode(const Bytes& data);

// The expansion of run-length coded bytes: before the first literal a run
// repeats 0; a marker at the very end repeats nothing. The second form
// expands into out (emptied first), keeping its storage.
Bytes rle_decode(const Bytes& coded);
void rle_decode(const Bytes& coded, Bytes& out);

// XOR with the upper-cased password from its first character on (empty: unchanged).
Bytes garble(Bytes data, std::string_view password);

Bytes to_bytes(std::string_view text);

// Payloads of the compressed methods from the original bytes: method 8 is the
// width byte, then the LZW code stream of the run-length coding at that
// width; method 9 the 13-bit LZW code stream of the bytes themselves; method
// 10 the window code of the run-length coding.
Bytes method8_payload(const Bytes& original, unsigned width = 12);
Bytes method9_payload(const Bytes& original);
Bytes method10_payload(const Bytes& original);

// A method-8 payload of any code stream: the width byte, then the stream.
Bytes with_width_byte(unsigned width, const Bytes& stream);

// DOS packed date and time as stored in a header.
constexpr std::uint16_t dos_date(int year, int month, int day) {
  return static_cast<std::uint16_t>(((year - 1980) << 9) | (month << 5) | day);
}
constexpr std::uint16_t dos_time(int hours, int minutes, int seconds) {
  return static_cast<std::uint16_t>((hours << 11) | (minutes << 5) | (seconds / 2));
}

inline constexpr std::uint16_t default_date = dos_date(2010, 1, 1);
inline constexpr std::uint16_t default_time = dos_time(12, 30, 0);

// A 13-byte name field: the name, NUL-padded; a name of 13 or more characters
// fills the field without a NUL (its first 13 characters).
std::array<std::uint8_t, 13> name_field(std::string_view name);

class ArchiveBuilder {
 public:
  ArchiveBuilder() = default;
  // Builds in the storage given (emptied first), for callers that build an
  // archive run after run; take() hands the archive over.
  explicit ArchiveBuilder(Bytes storage) : bytes_(std::move(storage)) { bytes_.clear(); }

  // A file entry of any method: 29-byte header, then the payload (garbled when
  // a password is set). crc is the CRC-16 of the original contents.
  ArchiveBuilder& file(std::string_view name, std::uint8_t method, const Bytes& payload,
                       std::uint16_t crc, std::uint16_t date = default_date,
                       std::uint16_t time = default_time, std::uint32_t uncompressed_size = 0);

  // Method 2 (stored) and method 3 (run-length packed) from the original bytes.
  ArchiveBuilder& stored(std::string_view name, const Bytes& original,
                         std::uint16_t date = default_date, std::uint16_t time = default_time);
  ArchiveBuilder& stored(std::string_view name, std::string_view text);
  ArchiveBuilder& packed(std::string_view name, const Bytes& original,
                         std::uint16_t date = default_date, std::uint16_t time = default_time);

  // Methods 8 (at the given width), 9 and 10 from the original bytes, with
  // their size in the header.
  ArchiveBuilder& method8(std::string_view name, const Bytes& original, unsigned width = 12);
  ArchiveBuilder& method9(std::string_view name, const Bytes& original);
  ArchiveBuilder& method10(std::string_view name, const Bytes& original);

  // Directory begins (method 30, empty data) and ends (method 31, two bytes).
  ArchiveBuilder& directory(std::string_view name);
  ArchiveBuilder& end_directory();

  // Information entry (method 20 archive, 21 file) holding one type-0 record
  // with the text and its NUL.
  ArchiveBuilder& info(std::uint8_t method, std::string_view description);
  // Information entry with the given record bytes as its data.
  ArchiveBuilder& info_records(std::uint8_t method, const Bytes& records);
  // One information record: 16-bit length (payload + 3), type, payload.
  static Bytes info_record(std::uint8_t type, const Bytes& payload);

  // Any entry that is passed over (methods 20 to 29, 34) with the given data.
  ArchiveBuilder& skip(std::uint8_t method, const Bytes& data);

  // A raw 29-byte header: marker 0x1A, method, the 13-byte name field, sizes,
  // date, time, crc. The data is not written (use raw()).
  ArchiveBuilder& header(std::uint8_t method, const std::array<std::uint8_t, 13>& name,
                         std::uint32_t compressed_size, std::uint16_t crc,
                         std::uint16_t date = default_date, std::uint16_t time = default_time,
                         std::uint32_t uncompressed_size = 0);

  ArchiveBuilder& raw(const Bytes& bytes);
  ArchiveBuilder& raw(std::span<const std::uint8_t> bytes);
  ArchiveBuilder& end();  // 0x1A 0x00

  // Garble the data of the file entries that follow (empty: stop garbling).
  ArchiveBuilder& garble(std::string_view password);

  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }
  std::size_t size() const { return bytes_.size(); }

 private:
  Bytes bytes_;
  std::string password_;
};

}  // namespace vok_test
