/*
 * Builds VOK archives in memory for the tests. The entry methods for file contents code the
 * payload, take the CRC-16 of the original bytes and go through file(), which writes a header and
 * then the payload, garbled under the current password. Everything is appended to the one buffer
 * bytes_, so the order of calls is the order of entries in the archive. Coding is layered:
 * run-length first, then LZW for method 8 or the window code for method 10, and garbling last.
 * Nesting of directories and the end marker are left to the caller.
 */
#include "support/archive_builder.h"

#include <algorithm>
#include <array>

#include "support/lzw_encoder.h"
#include "support/m10_encoder.h"

namespace vok_test {

namespace {

// The CRC after one byte, bit by bit.
constexpr std::uint16_t crc_step(std::uint16_t crc, std::uint8_t byte) {
  crc ^= byte;
  // The low bit leaves first, and each 1 that leaves folds in the polynomial. From crc 0 and byte
  // 0x01 the values run 0xA001, 0xF001, 0xD801 and on to 0xC0C1 after the eighth shift.
  for (int bit = 0; bit < 8; ++bit) {
    crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                    : static_cast<std::uint16_t>(crc >> 1);
  }
  return crc;
}

}  // namespace

std::uint16_t crc16(const std::uint8_t* data, std::size_t size, std::uint16_t crc) {
  // The step of each byte value from a CRC of 0, made by the rule above: the
  // fuzz targets check files of megabytes.
  static const auto step = [] {
    std::array<std::uint16_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) t[b] = crc_step(0, static_cast<std::uint8_t>(b));
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i) {
    // Only the low byte of crc meets the data byte. The high byte merely moves down during the
    // eight shifts, so it can be XORed in after the lookup. With no final XOR, the result can be
    // passed back as crc to continue over the next piece.
    crc = static_cast<std::uint16_t>((crc >> 8) ^ step[(crc ^ data[i]) & 0xFF]);
  }
  return crc;
}

std::uint16_t crc16(const Bytes& data) { return crc16(data.data(), data.size()); }

Bytes rle_encode(const Bytes& data) {
  Bytes out;
  std::size_t i = 0;
  while (i < data.size()) {
    const std::uint8_t value = data[i];
    std::size_t run = 1;
    while (i + run < data.size() && data[i + run] == value) ++run;
    i += run;
    // The first byte of the run is a literal.
    if (value == 0x90) {
      // A bare 0x90 would be read as a marker. The decoder also keeps this literal as its last
      // byte, so the pairs below can repeat 0x90 like any other value.
      out.push_back(0x90);
      out.push_back(0x00);
    } else {
      out.push_back(value);
    }
    std::size_t more = run - 1;
    while (more > 0) {
      // A single leftover byte is cheaper as a literal than as a two-byte pair. For 0x90 the
      // literal takes two bytes as well, so it gets a pair.
      if (more == 1 && value != 0x90) {
        out.push_back(value);
        break;
      }
      // The count byte holds copies + 1, so 254 copies give 0xFF, and the smallest count is 2,
      // never the 0 that means a literal 0x90. For example, 256 times 0x41 becomes 41 90 FF 41.
      const std::size_t copies = std::min<std::size_t>(more, 254);
      out.push_back(0x90);
      out.push_back(static_cast<std::uint8_t>(copies + 1));
      more -= copies;
    }
  }
  return out;
}

Bytes rle_decode(const Bytes& coded) {
  Bytes out;
  rle_decode(coded, out);
  return out;
}

void rle_decode(const Bytes& coded, Bytes& out) {
  // coded must not be the same vector as out, or this would empty the input.
  out.clear();
  std::uint8_t last = 0;
  for (std::size_t i = 0; i < coded.size(); ++i) {
    if (coded[i] != 0x90) {
      last = coded[i];
      out.push_back(last);
    } else if (i + 1 == coded.size()) {
      break;
    } else if (coded[++i] == 0) {
      last = 0x90;
      out.push_back(last);
    } else {
      // The count includes the literal already written, so 1 adds nothing. last stays as it is,
      // which lets pairs chain: 41 90 03 90 02 expands to four 0x41.
      out.insert(out.end(), coded[i] - 1u, last);
    }
  }
}

Bytes garble(Bytes data, std::string_view password) {
  if (password.empty()) return data;
  std::size_t k = 0;
  for (auto& byte : data) {
    char c = password[k];
    // Only a to z are folded; other characters are used as they are. XOR undoes itself, so a
    // second call with the same password restores the data.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    byte = static_cast<std::uint8_t>(byte ^ static_cast<std::uint8_t>(c));
    k = (k + 1) % password.size();
  }
  return data;
}

Bytes to_bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }

std::array<std::uint8_t, 13> name_field(std::string_view name) {
  std::array<std::uint8_t, 13> field{};
  for (std::size_t i = 0; i < field.size() && i < name.size(); ++i) {
    field[i] = static_cast<std::uint8_t>(name[i]);
  }
  return field;
}

namespace {

// Low byte first: 0x1234 is written as 34 12. put32 keeps the same order by writing its low word
// first.
void put16(Bytes& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(Bytes& out, std::uint32_t value) {
  put16(out, static_cast<std::uint16_t>(value & 0xFFFF));
  put16(out, static_cast<std::uint16_t>(value >> 16));
}

}  // namespace

ArchiveBuilder& ArchiveBuilder::header(std::uint8_t method,
                                       const std::array<std::uint8_t, 13>& name,
                                       std::uint32_t compressed_size, std::uint16_t crc,
                                       std::uint16_t date, std::uint16_t time,
                                       std::uint32_t uncompressed_size) {
  // The stored order differs from the parameter order: date and time come before crc. The fields
  // add up to 1 + 1 + 13 + 4 + 2 + 2 + 2 + 4 = 29 bytes.
  bytes_.push_back(0x1A);                                 // marker
  bytes_.push_back(method);                               // method
  bytes_.insert(bytes_.end(), name.begin(), name.end());  // name, 13 bytes
  put32(bytes_, compressed_size);                         // compressed_size
  put16(bytes_, date);                                    // date
  put16(bytes_, time);                                    // time
  put16(bytes_, crc);                                     // crc
  put32(bytes_, uncompressed_size);                       // uncompressed_size
  return *this;
}

ArchiveBuilder& ArchiveBuilder::file(std::string_view name, std::uint8_t method,
                                     const Bytes& payload, std::uint16_t crc, std::uint16_t date,
                                     std::uint16_t time, std::uint32_t uncompressed_size) {
  header(method, name_field(name), static_cast<std::uint32_t>(payload.size()), crc, date, time,
         uncompressed_size);
  // Garbling keeps the length, so the size already written in the header holds. The qualifier is
  // needed because the member garble() hides the free function.
  return raw(vok_test::garble(payload, password_));
}

ArchiveBuilder& ArchiveBuilder::stored(std::string_view name, const Bytes& original,
                                       std::uint16_t date, std::uint16_t time) {
  return file(name, 2, original, crc16(original), date, time,
              static_cast<std::uint32_t>(original.size()));
}

ArchiveBuilder& ArchiveBuilder::stored(std::string_view name, std::string_view text) {
  return stored(name, to_bytes(text));
}

ArchiveBuilder& ArchiveBuilder::packed(std::string_view name, const Bytes& original,
                                       std::uint16_t date, std::uint16_t time) {
  return file(name, 3, rle_encode(original), crc16(original), date, time,
              static_cast<std::uint32_t>(original.size()));
}

Bytes with_width_byte(unsigned width, const Bytes& stream) {
  Bytes payload(1 + stream.size());
  payload[0] = static_cast<std::uint8_t>(width);
  std::copy(stream.begin(), stream.end(), payload.begin() + 1);
  return payload;
}

Bytes method8_payload(const Bytes& original, unsigned width) {
  // The same width goes to the encoder and into the leading byte, so the two agree; it has to fit
  // in one byte.
  return with_width_byte(width, lzw_encode(rle_encode(original), {width}));
}

Bytes method9_payload(const Bytes& original) { return lzw_encode(original); }

Bytes method10_payload(const Bytes& original) {
  return m10test::encode_method10(rle_encode(original));
}

ArchiveBuilder& ArchiveBuilder::method8(std::string_view name, const Bytes& original,
                                        unsigned width) {
  return file(name, 8, method8_payload(original, width), crc16(original), default_date,
              default_time, static_cast<std::uint32_t>(original.size()));
}

ArchiveBuilder& ArchiveBuilder::method9(std::string_view name, const Bytes& original) {
  return file(name, 9, method9_payload(original), crc16(original), default_date, default_time,
              static_cast<std::uint32_t>(original.size()));
}

ArchiveBuilder& ArchiveBuilder::method10(std::string_view name, const Bytes& original) {
  return file(name, 10, method10_payload(original), crc16(original), default_date, default_time,
              static_cast<std::uint32_t>(original.size()));
}

ArchiveBuilder& ArchiveBuilder::directory(std::string_view name) {
  return header(30, name_field(name), 0, 0);
}

ArchiveBuilder& ArchiveBuilder::end_directory() {
  // Going through header() would add 27 bytes that this entry doesn't have.
  static constexpr std::uint8_t folder_end[] = {0x1A, 31};
  return raw(folder_end);
}

Bytes ArchiveBuilder::info_record(std::uint8_t type, const Bytes& payload) {
  Bytes record;
  // The length counts its own two bytes and the type byte. The text "AB" with its NUL gives 06 00
  // 00 41 42 00. A payload above 65532 bytes would not fit the field.
  put16(record, static_cast<std::uint16_t>(payload.size() + 3));
  record.push_back(type);
  record.insert(record.end(), payload.begin(), payload.end());
  return record;
}

ArchiveBuilder& ArchiveBuilder::info(std::uint8_t method, std::string_view description) {
  Bytes text = to_bytes(description);
  text.push_back(0);
  return info_records(method, info_record(0, text));
}

ArchiveBuilder& ArchiveBuilder::info_records(std::uint8_t method, const Bytes& records) {
  return skip(method, records);
}

ArchiveBuilder& ArchiveBuilder::skip(std::uint8_t method, const Bytes& data) {
  header(method, name_field(""), static_cast<std::uint32_t>(data.size()), 0);
  return raw(data);
}

ArchiveBuilder& ArchiveBuilder::raw(const Bytes& bytes) {
  return raw(std::span<const std::uint8_t>(bytes));
}

ArchiveBuilder& ArchiveBuilder::raw(std::span<const std::uint8_t> bytes) {
  // The span must not point into bytes_ itself, since inserting may move the storage it refers to.
  bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  return *this;
}

ArchiveBuilder& ArchiveBuilder::end() {
  static constexpr std::uint8_t end_marker[] = {0x1A, 0x00};
  return raw(end_marker);
}

ArchiveBuilder& ArchiveBuilder::garble(std::string_view password) {
  password_ = std::string(password);
  return *this;
}

}  // namespace vok_test
