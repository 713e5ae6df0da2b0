/*
 * Prints an archive's contents as a text table, or hands entries, notes and the end marker to the
 * JSON writer when state.front.json is set. The header and the composed name must already be in
 * state.front when list_entry runs, since it reads both from there. Each file's line also adds to
 * running totals in that state, which list_total prints, so it belongs after the last entry. Each
 * line is built whole in a Line and then shown.
 */
#include "frontend/listing.h"

#include "frontend/code_page.h"
#include "frontend/json_listing.h"
#include "frontend/output.h"
#include "frontend/text_line.h"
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

using Line = LineOf<400>;

// Size, stored size and the saving in percent of the size.
void sizes(Line& line, std::uint64_t size, std::uint64_t stored) {
  line.number(static_cast<std::int64_t>(size), 10);
  line.spaces(1);
  line.number(static_cast<std::int64_t>(stored), 10);
  const std::int64_t whole = static_cast<std::int64_t>(size);
  // A size of zero is caught first, as it would divide by zero. The percentage drops its fraction
  // and goes negative when the stored data is larger: 3000 stored as 1290 gives 57, 100 stored as
  // 120 gives -20.
  const std::int64_t saved =
      size == 0 ? 0 : (whole - static_cast<std::int64_t>(stored)) * 100 / whole;
  line.spaces(1);
  line.number(saved, 5);
  line.text("%");
}

}  // namespace

const char* method_word(int method) {
  switch (method) {
    case 2: return "stored";
    case 3: return "runs";
    case 8: return "lzw+runs";
    case 9: return "lzw-13";
    case 10: return "window";
    case 20: return "archive note";
    case 21: return "file note";
    case 30: return "folder";
    default: return "";
  }
}

void list_heading() {
  if (!state.front.json) show(heading);
}

void list_entry(int method) {
  FrontEndState& f = state.front;
  if (f.json) {
    json_entry(method);
    return;
  }
  const EntryHeader& h = f.header;
  Line line;
  line.text("\r\n");
  // The name below the target: open directories and the stored name (a
  // directory's ends in the separator). Its width counts characters, not
  // bytes.
  const char* name = entry_name();
  line.text(name);
  int width = 0;
  // UTF-8 continuation bytes (binary 10xxxxxx) add no width, so a two-byte letter counts as one
  // column.
  for (const char* c = name; *c != 0; ++c) width += (*c & 0xC0) != 0x80 ? 1 : 0;
  line.spaces(name_width - width);
  if (method == 30) {
    // These 29 blanks equal the space before the sizes plus the 28 columns that sizes writes,
    // keeping a folder's method and date under the heading.
    line.spaces(1 + 10 + 1 + 10 + 1 + 5 + 1);
  } else {
    line.spaces(1);
    sizes(line, h.uncompressed_size, h.compressed_size);
    // Folders and JSON listings never reach these sums.
    f.total_size += h.uncompressed_size;
    f.total_stored += h.compressed_size;
    ++f.total_files;
  }
  line.spaces(2);
  line.number(method, 2);
  line.spaces(1);
  line.text(method_word(method), 8);
  line.spaces(1);
  line.dos_date_time(h.date, h.time, ' ');
  if (method != 30) {
    line.spaces(1);
    line.hex4(h.crc);
  }
  line.show_it();
}

void list_note(int method, const char* text) {
  if (state.front.json) {
    // Room for each stored character at its longest in UTF-8, plus the NUL.
    char kept[description_size * utf8_per_character + 1];
    text_keeping_layout(reinterpret_cast<const std::uint8_t*>(text), kept);
    json_note(method, kept);
    return;
  }
  show_text(method == 20 ? "Archive note: " : "File note: ", text);
}

void list_total() {
  const FrontEndState& f = state.front;
  if (f.json) {
    json_end();
    return;
  }
  Line line;
  line.text("\r\n------------------------ ---------- ---------- ------\r\n");
  line.number(f.total_files, 10);
  line.text(f.total_files == 1 ? " file " : " files");
  // The count and word take 16 columns, so 9 blanks bring the sizes to column 25, just as in a
  // file's line.
  line.spaces(name_width - 16 + 1);
  sizes(line, f.total_size, f.total_stored);
  line.text("\r\n");
  line.show_it();
}

void list_size_failure(std::uint64_t decoded, std::uint32_t header_size) {
  Line line;
  line.text("  failed its size check: ");
  line.number(static_cast<std::int64_t>(decoded), 1);
  line.text(decoded == 1 ? " byte, its header says " : " bytes, its header says ");
  line.number(header_size, 1);
  line.show_it();
}

}  // namespace unvok
