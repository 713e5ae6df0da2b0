#include "frontend/json_listing.h"

#include "frontend/listing.h"
#include "frontend/output.h"
#include "frontend/text_line.h"
#include "record.h"
#include "services/dos_time.h"

namespace unvok {

namespace {

// A whole object: a path of at most a few hundred bytes, the kept notes and
// the fixed fields.
using JsonLine = LineOf<4096>;

// The text as a JSON string.
void put_string(TextLine& line, const char* text) {
  line.put('"');
  for (const char* at = text; *at != 0; ++at) {
    const unsigned char c = static_cast<unsigned char>(*at);
    if (c == '"' || c == '\\') {
      line.put('\\');
      line.put(static_cast<char>(c));
    } else if (c == '\n') {
      line.text("\\n");
    } else if (c == '\r') {
      line.text("\\r");
    } else if (c == '\t') {
      line.text("\\t");
    } else if (c < 0x20) {
      line.text("\\u00");
      line.put("0123456789abcdef"[c >> 4]);
      line.put("0123456789abcdef"[c & 15]);
    } else {
      line.put(static_cast<char>(c));
    }
  }
  line.put('"');
}

void key(JsonLine& line, const char* name) {
  if (line.length() > 1) line.text(", ");
  line.put('"');
  line.text(name);
  line.text("\": ");
}

void number_or_null(JsonLine& line, const char* name, bool present, std::int64_t value) {
  key(line, name);
  if (present) {
    line.number(value);
  } else {
    line.text("null");
  }
}

// The stored date and time in ISO 8601 without a zone, or null when they
// name no valid moment.
void modified(JsonLine& line, bool present, std::uint16_t date, std::uint16_t time) {
  key(line, "modified");
  DosTime valid;
  if (!present || !unpack_dos_time(date, time, valid)) {
    line.text("null");
    return;
  }
  line.put('"');
  line.dos_date_time(date, time, 'T');
  line.put('"');
}

// The notes key with the kept file notes, which are then used up; or with
// the one note given.
void notes(JsonLine& line, const char* note = nullptr) {
  FrontEndState& f = state.front;
  key(line, "notes");
  line.put('[');
  if (note != nullptr) {
    put_string(line, note);
  } else {
    f.json_notes[f.json_notes_length] = 0;
    line.text(f.json_notes);
    f.json_notes_length = 0;
  }
  line.put(']');
}

// Writes the object, closed and ended by LF, to standard output; a failed
// write counts as a lost message (exit code 1), and the listing goes on.
void write_line(JsonLine& line) {
  line.text("}\n");
  if (!state.sys->write(state.front.data_out, line.c_str(), line.length())) {
    state.front.console_lost = 1;
  }
}

// An object for an information entry: its text (or the kept notes) and no
// path, sizes, date or CRC.
void note_object(int method, const char* note) {
  JsonLine line;
  line.put('{');
  key(line, "path");
  line.text("null");
  key(line, "kind");
  put_string(line, method_word(method));
  number_or_null(line, "size", false, 0);
  number_or_null(line, "stored_size", false, 0);
  number_or_null(line, "method", true, method);
  key(line, "method_name");
  put_string(line, method_word(method));
  modified(line, false, 0, 0);
  key(line, "crc");
  line.text("null");
  notes(line, note);
  write_line(line);
}

}  // namespace

void json_entry(int method) {
  const EntryHeader& h = state.front.header;
  const bool file = method != 30;
  // The path with '/' between levels, a directory's without its closing one.
  char path[512];  // names below the target fit the 200 bytes of room
  const std::size_t n = entry_path(path, sizeof path);
  if (!file && n > 0 && path[n - 1] == '/') path[n - 1] = 0;

  JsonLine line;
  line.put('{');
  key(line, "path");
  put_string(line, path);
  key(line, "kind");
  put_string(line, file ? "file" : "folder");
  number_or_null(line, "size", file, h.uncompressed_size);
  number_or_null(line, "stored_size", file, h.compressed_size);
  number_or_null(line, "method", true, method);
  key(line, "method_name");
  put_string(line, method_word(method));
  modified(line, true, h.date, h.time);
  key(line, "crc");
  if (file) {
    line.put('"');
    line.hex4(h.crc);
    line.put('"');
  } else {
    line.text("null");
  }
  if (file) {
    notes(line);
  } else {
    key(line, "notes");
    line.text("[]");
  }
  write_line(line);
}

void json_note(int method, const char* text) {
  if (method == 20) {
    note_object(method, text);
    return;
  }
  FrontEndState& f = state.front;
  LineOf<1024> note;
  put_string(note, text);
  const unsigned comma = f.json_notes_length > 0 ? 2 : 0;
  // A note that does not fit is dropped whole; the NUL needs a byte too.
  if (f.json_notes_length + comma + note.length() >= sizeof f.json_notes) return;
  char* at = f.json_notes + f.json_notes_length;
  if (comma != 0) {
    at[0] = ',';
    at[1] = ' ';
  }
  const char* bytes = note.c_str();
  for (unsigned i = 0; i < note.length(); ++i) at[comma + i] = bytes[i];
  f.json_notes_length = static_cast<std::uint16_t>(f.json_notes_length + comma + note.length());
}

void json_end() {
  if (state.front.json_notes_length > 0) note_object(21, nullptr);
}

}  // namespace unvok
