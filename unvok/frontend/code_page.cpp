#include "frontend/code_page.h"

#include <cstring>

#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

// The characters the code page shows for the control bytes 0x01 to 0x1F:
// on the DOS screen they were pictures, not commands.
constexpr std::uint16_t control_pictures[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 0x00
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 0x10
};
constexpr std::uint16_t delete_picture = 0x2302;

// The characters of bytes 0x80 to 0xFF; bytes below 0x80 are ASCII.
constexpr std::uint16_t upper_half[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 0x80
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 0x90
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // 0xA0
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // 0xB0
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // 0xC0
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // 0xD0
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // 0xE0
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // 0xF0
};

constexpr std::uint16_t known_code_pages[] = {437, 737, 775, 850, 852, 855, 857, 858,
                                              860, 861, 862, 863, 864, 865, 866, 869};

constexpr std::uint16_t replacement_character = 0xFFFD;

// Whether the system's character for byte b may stand for it: an ASCII byte
// as itself, any byte as a character from U+00A0 on that is no surrogate or
// non-character. Anything else (a control character, or a separator or
// other ASCII character for a byte that is not that character) could turn a
// plain name into a path or send the terminal a command.
bool fits(unsigned b, unsigned c) {
  if (c == b && b >= 0x20 && b < 0x7F) return true;
  return c >= 0xA0 && (c < 0xD800 || c > 0xDFFF) && c < 0xFFFE;
}

}  // namespace

bool known_code_page(unsigned number) {
  for (const std::uint16_t known : known_code_pages) {
    if (known == number) return true;
  }
  return false;
}

bool choose_code_page(std::uint16_t number) {
  FrontEndState& f = state.front;
  if (number == 437) {
    f.code_page = 0;
    return true;
  }
  if (!state.sys->code_page_characters(number, f.characters)) return false;
  for (unsigned b = 0; b < 256; ++b) {
    if (!fits(b, f.characters[b])) f.characters[b] = replacement_character;
  }
  f.code_page = number;
  return true;
}

namespace {

// Writes the character of stored byte b (not NUL) as UTF-8 at at: a control
// byte as the picture code page 437 shows for it, whatever the code page.
void put_character(std::uint8_t b, char*& at) {
  const FrontEndState& f = state.front;
  unsigned c = b;
  if (b < 0x20) {
    c = control_pictures[b];
  } else if (b == 0x7F) {
    c = delete_picture;
  } else if (f.code_page != 0) {
    c = f.characters[b];
  } else if (b >= 0x80) {
    c = upper_half[b - 0x80];
  }
  if (c < 0x80) {
    *at++ = static_cast<char>(c);
    return;
  }
  if (c < 0x800) {
    *at++ = static_cast<char>(0xC0 | (c >> 6));
  } else {
    *at++ = static_cast<char>(0xE0 | (c >> 12));
    *at++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  *at++ = static_cast<char>(0x80 | (c & 0x3F));
}

}  // namespace

std::size_t code_page_to_utf8(const std::uint8_t* name, char* out) {
  char* at = out;
  for (; *name != 0; ++name) put_character(*name, at);
  *at = 0;
  return static_cast<std::size_t>(at - out);
}

std::size_t text_keeping_layout(const std::uint8_t* text, char* out) {
  char* at = out;
  for (; *text != 0; ++text) {
    if (*text == '\t' || *text == '\n' || *text == '\r') {
      *at++ = static_cast<char>(*text);
    } else {
      put_character(*text, at);
    }
  }
  *at = 0;
  return static_cast<std::size_t>(at - out);
}

std::size_t text_to_utf8(const std::uint8_t* text, std::size_t indent, char* out) {
  char* at = out;
  for (; *text != 0; ++text) {
    const bool line_break = *text == '\n' || (*text == '\r' && text[1] == '\n');
    if (!line_break) {
      put_character(*text, at);
      continue;
    }
    if (*text == '\r') ++text;
    *at++ = '\r';
    *at++ = '\n';
    for (std::size_t n = 0; n < indent; ++n) *at++ = ' ';
  }
  *at = 0;
  return static_cast<std::size_t>(at - out);
}

void show_text(const char* label, const char* text) {
  const std::size_t indent = std::strlen(label);
  char shown[text_room(description_size, max_label)];
  if (indent > max_label) return;
  text_to_utf8(reinterpret_cast<const std::uint8_t*>(text), indent, shown);
  show("\r\n");
  show(label);
  show(shown);
}

}  // namespace unvok
