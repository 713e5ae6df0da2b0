#include "frontend/listing.h"

#include "frontend/output.h"
#include "messages.h"
#include "record.h"

namespace unvok {

namespace {

// Width of the name column; longer names push the other columns along.
constexpr int name_width = 24;

const char heading[] =
    "\r\n"
    "Name                           Size     Stored  Saved  Method      Date       Time     CRC\r\n"
    "------------------------ ---------- ---------- ------  ----------- ---------- -------- ----";

// A short word for each extractable method.
const char* method_word(int method) {
  switch (method) {
    case 2: return "stored";
    case 3: return "runs";
    case 8: return "lzw+runs";
    case 9: return "lzw-13";
    case 10: return "window";
    case 30: return "folder";
    default: return "";
  }
}

// A line being put together, bounded by its buffer.
class Line {
 public:
  void text(const char* s, int width = 0) {
    int n = 0;
    for (; *s != 0; ++s, ++n) put(*s);
    for (; n < width; ++n) put(' ');
  }
  // value right-aligned in width, zero-padded when zeros is set.
  void number(std::int64_t value, int width, bool zeros = false) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    std::uint64_t v =
        negative ? static_cast<std::uint64_t>(-value) : static_cast<std::uint64_t>(value);
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0);
    if (negative) digits[n++] = '-';
    for (int pad = n; pad < width; ++pad) put(zeros ? '0' : ' ');
    while (n > 0) put(digits[--n]);
  }
  void hex4(unsigned value) {
    for (int shift = 12; shift >= 0; shift -= 4) put("0123456789ABCDEF"[(value >> shift) & 15]);
  }
  void spaces(int n) {
    for (; n > 0; --n) put(' ');
  }
  void show_it() {
    buffer_[length_] = 0;
    show(buffer_);
  }

 private:
  void put(char c) {
    if (length_ + 1 < sizeof buffer_) buffer_[length_++] = c;
  }
  char buffer_[400] = {};
  unsigned length_ = 0;
};

// Size, stored size and the saving in percent of the size.
void sizes(Line& line, std::uint64_t size, std::uint64_t stored) {
  line.number(static_cast<std::int64_t>(size), 10);
  line.spaces(1);
  line.number(static_cast<std::int64_t>(stored), 10);
  const std::int64_t whole = static_cast<std::int64_t>(size);
  const std::int64_t saved =
      size == 0 ? 0 : (whole - static_cast<std::int64_t>(stored)) * 100 / whole;
  line.spaces(1);
  line.number(saved, 5);
  line.text("%");
}

// The stored DOS date and time as they stand, valid or not.
void date_and_time(Line& line, std::uint16_t date, std::uint16_t time) {
  line.number(1980 + (date >> 9), 4);
  line.text("-");
  line.number((date >> 5) & 15, 2, true);
  line.text("-");
  line.number(date & 31, 2, true);
  line.spaces(1);
  line.number(time >> 11, 2, true);
  line.text(":");
  line.number((time >> 5) & 63, 2, true);
  line.text(":");
  line.number((time & 31) * 2, 2, true);
}

}  // namespace

void list_heading() { show(heading); }

void list_entry(int method) {
  FrontEndState& f = state.front;
  const EntryHeader& h = f.header;
  Line line;
  line.text("\r\n");
  // The name below the target: open directories and the stored name (a
  // directory's ends in the separator). Its width counts characters, not
  // bytes.
  const char* name = entry_name();
  line.text(name);
  int width = 0;
  for (const char* c = name; *c != 0; ++c) width += (*c & 0xC0) != 0x80 ? 1 : 0;
  line.spaces(name_width - width);
  if (method == 30) {
    line.spaces(1 + 10 + 1 + 10 + 1 + 5 + 1);
  } else {
    line.spaces(1);
    sizes(line, h.uncompressed_size, h.compressed_size);
    f.total_size += h.uncompressed_size;
    f.total_stored += h.compressed_size;
    ++f.total_files;
  }
  line.spaces(2);
  line.number(method, 2);
  line.spaces(1);
  line.text(method_word(method), 8);
  line.spaces(1);
  date_and_time(line, h.date, h.time);
  if (method != 30) {
    line.spaces(1);
    line.hex4(h.crc);
  }
  line.show_it();
}

void list_note(int method, const char* text) {
  Line line;
  line.text(method == 20 ? "\r\nArchive note: " : "\r\nFile note: ");
  line.text(text);
  line.show_it();
}

void list_total() {
  const FrontEndState& f = state.front;
  Line line;
  line.text("\r\n------------------------ ---------- ---------- ------\r\n");
  line.number(f.total_files, 10);
  line.text(f.total_files == 1 ? " file " : " files");
  line.spaces(name_width - 16 + 1);
  sizes(line, f.total_size, f.total_stored);
  line.text("\r\n");
  line.show_it();
}

}  // namespace unvok
