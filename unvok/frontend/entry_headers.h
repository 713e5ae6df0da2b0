// The entry headers of the archive, read through the input buffer, and
// passing over the entries that are not extracted (showing the description
// of an information entry).
#pragma once

#include <cstdint>

namespace unvok {

inline constexpr std::uint8_t entry_marker = 0x1A;
inline constexpr int header_rest = 27;  // header bytes after marker and method

enum class EntryKind : std::uint8_t { damaged, extract, skip };

// The kind of a method 0 to 255 (methods outside the archive's table count as
// damaged).
EntryKind entry_kind(std::uint8_t method);

// The method of the next extractable header (copied into the current header,
// in_pos just after it), 0 at the end of the archive, or -1 on failure
// (damaged header, message shown; or the archive ended where a header should
// begin, no message).
int read_entry_header();

}  // namespace unvok
