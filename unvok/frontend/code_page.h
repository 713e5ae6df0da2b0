// Stored names are DOS names in code page 437 unless -c names another; the
// extractor composes output names and shows them in UTF-8, the character set
// of today's systems. Code page 437 is a table of the extractor's own, so it
// needs nothing of the system; the others are converted once, at the start,
// by the system's service into a table of the same form. The plain-name rules
// look at the stored bytes, before this conversion. Texts from the archive
// (the descriptions of information entries) are shown the same way, their
// line breaks as the extractor's own; every other control byte becomes the
// picture code page 437 shows for it, so an archive cannot send the terminal
// a command (an escape sequence, a bell, a backspace or a carriage return
// over a name) or move the cursor but to the start of a new line.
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

// Writes the NUL-terminated stored name as UTF-8 with its NUL into out, which
// holds at least utf8_per_character bytes per stored character and one more;
// returns the length without the NUL. Control bytes become their pictures.
std::size_t code_page_to_utf8(const std::uint8_t* name, char* out);

// The bytes text_to_utf8 may write for a text of length stored bytes.
constexpr std::size_t text_room(std::size_t length, std::size_t indent) {
  return length * (indent + 2 > utf8_per_character ? indent + 2 : utf8_per_character) + 1;
}

// Writes the NUL-terminated text from the archive as UTF-8 with its NUL into
// out, which holds text_room(its length, indent) bytes: CR LF and a lone LF
// are line breaks, written as CR LF and indent spaces, so that the lines
// after the first stand under its first character; every other byte (a lone
// CR, a tab) is written as by code_page_to_utf8. Returns the length without
// the NUL.
std::size_t text_to_utf8(const std::uint8_t* text, std::size_t indent, char* out);

// Writes the text as UTF-8 with its NUL into out, which holds
// utf8_per_character bytes a stored byte and one more: tab, LF and CR as
// they are, every other byte as by code_page_to_utf8. For a form that
// escapes them (the JSON listing).
std::size_t text_keeping_layout(const std::uint8_t* text, char* out);

// The longest label show_text takes.
inline constexpr std::size_t max_label = 16;

// Shows CR LF, the label and a description from the archive (a text of at
// most description_size bytes with its NUL), its lines after the first
// standing under its first character.
void show_text(const char* label, const char* text);

}  // namespace unvok
