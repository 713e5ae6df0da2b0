// Stored names are DOS names in code page 437 unless -c names another; the
// extractor composes output names and shows them in UTF-8, the character set
// of today's systems. Code page 437 is a table of the extractor's own, so it
// needs nothing of the system; the others are converted once, at the start,
// by the system's service into a table of the same form. The plain-name rules
// look at the stored bytes, before this conversion. Texts
// from the archive (the descriptions of information entries) are shown the
// same way; their control bytes other than tab, line feed and carriage return
// become the code page's pictures for them, so an archive cannot send the
// terminal a command (an escape sequence, a bell, a backspace over a name).
#pragma once

#include <cstddef>
#include <cstdint>

namespace unvok {

// The most bytes one stored character takes in UTF-8.
inline constexpr std::size_t utf8_per_character = 3;

// The DOS code pages -c may name: single-byte code pages whose bytes below
// 0x80 are ASCII (but for 864's percent sign).
bool known_code_page(unsigned number);

// Makes the code page the one of names and texts: 437 is the built-in
// table; any other known one is converted by the system. False when the
// system cannot convert it.
bool choose_code_page(std::uint16_t number);

// Writes the NUL-terminated stored name or text as UTF-8 with its NUL into out, which
// holds at least utf8_per_character bytes per stored character and one more;
// returns the length without the NUL.
std::size_t code_page_to_utf8(const std::uint8_t* name, char* out);

}  // namespace unvok
