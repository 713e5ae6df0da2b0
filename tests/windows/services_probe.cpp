// A stand-in for the extractor that drives the Windows service layer directly.
//
// It is linked with the real service layer and its entry, so it receives the
// services exactly as the extractor does. The first word of the argument
// string picks a scenario; each scenario reports what the services returned,
// one fact per line, and the test script checks those lines together with
// what the host sees of the files.
//
//   args                 the conventions, the program name, the argument string, the own path
//   answers              every answer line until the end of input or an error, its
//                        line ends shown as \r and \n
//   memory               reservations of the work area size and of an impossible size
//   files DIR            directory, open actions, write, read back, seek, close
//   devices DIR NAME...  whether each NAME in DIR can be opened as an output file
//   dates DIR D T ...    one file per date and time pair, dated 2010-01-01 12:30:00
//                        first and then given the pair
//   hold FILE            FILE opened as an archive is, so that nothing can be renamed
//                        over it, until the end of input
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "services/services.h"

namespace unvok {
namespace {

class Probe {
 public:
  explicit Probe(Services& sys) : sys_(sys) {
    const char* line = sys.argument_count() > 1 ? sys.argument(1) : "";
    std::size_t length = std::strlen(line);
    if (length >= sizeof words_) length = sizeof words_ - 1;
    std::memcpy(words_, line, length);
    words_[length] = '\0';
    cursor_ = words_;
  }

  // The next space-separated word of the argument string, "" when none is left.
  const char* word() {
    while (*cursor_ == ' ') ++cursor_;
    const char* start = cursor_;
    while (*cursor_ != '\0' && *cursor_ != ' ') ++cursor_;
    if (*cursor_ == ' ') *cursor_++ = '\0';
    return start;
  }

  std::uint16_t number() {
    unsigned value = 0;
    for (const char* p = word(); *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');
    return static_cast<std::uint16_t>(value);
  }

  void put(const char* text) { sys_.write_console(text, std::strlen(text)); }
  void put(const char* text, std::size_t length) { sys_.write_console(text, length); }

  void put(long value) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    unsigned long rest =
        negative ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
      digits[n++] = static_cast<char>('0' + rest % 10);
      rest /= 10;
    } while (rest != 0);
    if (negative) put("-");
    while (n > 0) put(&digits[--n], 1);
  }

  // One report line: "label=[text]".
  void fact(const char* label, const char* text) {
    put(label);
    put("=[");
    put(text != nullptr ? text : "(none)");
    put("]\n");
  }

  void fact(const char* label, std::string_view text) {
    put(label);
    put("=[");
    put(text.data(), text.size());
    put("]\n");
  }

  void fact(const char* label, long value) {
    put(label);
    put("=");
    put(value);
    put("\n");
  }

  static const char* taken_name(OpenTaken taken) {
    switch (taken) {
      case OpenTaken::existed: return "existed";
      case OpenTaken::created: return "created";
      case OpenTaken::replaced: return "replaced";
    }
    return "?";
  }

  // Composes DIR\NAME into path.
  void join(char* path, std::size_t capacity, const char* dir, const char* name) {
    std::size_t n = 0;
    for (const char* p = dir; *p != '\0' && n + 1 < capacity; ++p) path[n++] = *p;
    if (n + 1 < capacity) path[n++] = '\\';
    for (const char* p = name; *p != '\0' && n + 1 < capacity; ++p) path[n++] = *p;
    path[n] = '\0';
  }

  // The length of the target path dir in the names join makes from it.
  static std::size_t below(const char* dir) { return std::strlen(dir) + 1; }

  int args() {
    const Conventions c = sys_.conventions();
    const char separator[2] = {c.separator, '\0'};
    const char drive_mark[2] = {c.drive_mark, '\0'};
    fact("separator", separator);
    fact("drive_mark", drive_mark);
    fact("switch_chars", c.switch_chars);
    fact("program_name", c.program_name);
    fact("word_per_argument", c.word_per_argument ? 1 : 0);
    fact("argument_count", sys_.argument_count());
    for (int i = 0; i < sys_.argument_count(); ++i) fact("argument", sys_.argument(i));
    fact("own_path", sys_.own_path());
    return 0;
  }

  int answers() {
    for (;;) {
      char line[100];
      const long n = sys_.read_answer(line, sizeof line);
      if (n <= 0) {
        fact("end", n);
        return 0;
      }
      // Line ends are shown as \r and \n, so each answer stays one report line.
      put("answer=[");
      for (long i = 0; i < n; ++i) {
        if (line[i] == '\r') {
          put("\\r");
        } else if (line[i] == '\n') {
          put("\\n");
        } else {
          put(&line[i], 1);
        }
      }
      put("]\n");
    }
  }

  int memory() {
    const std::size_t work_area = 40977;
    auto* block = static_cast<unsigned char*>(sys_.reserve(work_area));
    if (block != nullptr) {
      std::memset(block, 0xA5, work_area);
      fact("work_area_last_byte", block[work_area - 1]);
      sys_.release(block);
    }
    fact("work_area", block != nullptr ? 1 : 0);
    fact("impossible", sys_.reserve(~std::size_t{0} / 2) != nullptr ? 1 : 0);
    return 0;
  }

  int files() {
    const char* dir = word();
    char sub[300];
    char path[300];
    join(sub, sizeof sub, dir, "SUB");
    const std::size_t target = below(dir);
    fact("make_directory", sys_.make_directory(sub, target) ? 1 : 0);
    fact("make_again", sys_.make_directory(sub, target) ? 1 : 0);  // exists already: used
    join(path, sizeof path, sub, "F.TXT");

    FileHandle out = -1;
    OpenTaken taken = OpenTaken::existed;
    fact("first_open",
         sys_.open_output(path, target, OpenMode::open_or_create, out, taken) ? 1 : 0);
    fact("first_taken", taken_name(taken));
    fact("write", sys_.write(out, "0123456789abcdef", 16) ? 1 : 0);
    sys_.close(out);
    fact("write_after_close", sys_.write(out, "x", 1) ? 1 : 0);

    // An existing file is found, not opened.
    fact("second_open",
         sys_.open_output(path, target, OpenMode::open_or_create, out, taken) ? 1 : 0);
    fact("second_taken", taken_name(taken));

    fact("replace_open",
         sys_.open_output(path, target, OpenMode::replace_or_create, out, taken) ? 1 : 0);
    fact("replace_taken", taken_name(taken));
    fact("write", sys_.write(out, "ABCDEFGHIJ", 10) ? 1 : 0);
    sys_.close(out);

    join(path, sizeof path, dir, "NEW.TXT");
    fact("fresh_replace_open",
         sys_.open_output(path, target, OpenMode::replace_or_create, out, taken) ? 1 : 0);
    fact("fresh_replace_taken", taken_name(taken));
    sys_.close(out);

    join(path, sizeof path, sub, "F.TXT");
    FileHandle in = -1;
    fact("archive_open", sys_.open_archive(path, in) ? 1 : 0);
    char buffer[32];
    long n = sys_.read(in, buffer, 4);
    fact("read", n);
    if (n > 0) fact("bytes", std::string_view(buffer, static_cast<std::size_t>(n)));
    sys_.seek(in, 3);
    n = sys_.read(in, buffer, 2);
    if (n > 0) fact("after_forward_seek", std::string_view(buffer, static_cast<std::size_t>(n)));
    sys_.seek(in, -6);
    n = sys_.read(in, buffer, sizeof buffer);
    if (n > 0) fact("after_backward_seek", std::string_view(buffer, static_cast<std::size_t>(n)));
    fact("read_at_end", sys_.read(in, buffer, sizeof buffer));
    sys_.close(in);

    join(path, sizeof path, dir, "MISSING.VOK");
    fact("missing_archive_open", sys_.open_archive(path, in) ? 1 : 0);
    join(path, sizeof path, dir, "NODIR\\F.TXT");
    fact("no_directory_open",
         sys_.open_output(path, target, OpenMode::open_or_create, out, taken) ? 1 : 0);
    return 0;
  }

  int devices() {
    const char* dir = word();
    const std::size_t target = below(dir);
    for (const char* name = word(); *name != '\0'; name = word()) {
      char path[300];
      join(path, sizeof path, dir, name);
      FileHandle out = -1;
      OpenTaken taken = OpenTaken::existed;
      const bool opened = sys_.open_output(path, target, OpenMode::replace_or_create, out, taken);
      if (opened) sys_.close(out);
      sys_.make_directory(path, target);  // must not reach a device either
      fact(name, opened ? 1 : 0);
    }
    return 0;
  }

  int dates() {
    const char* dir = word();
    const std::size_t target = below(dir);
    const std::uint16_t first_date = (30 << 9) | (1 << 5) | 1;  // 2010-01-01
    const std::uint16_t first_time = (12 << 11) | (30 << 5);    // 12:30:00
    char name[8] = "T0";
    for (int i = 0; i < 10; ++i) {
      const std::uint16_t date = number();
      const std::uint16_t time = number();
      if (date == 0 && time == 0) break;
      name[1] = static_cast<char>('0' + i);
      char path[300];
      join(path, sizeof path, dir, name);
      FileHandle out = -1;
      OpenTaken taken = OpenTaken::existed;
      if (!sys_.open_output(path, target, OpenMode::replace_or_create, out, taken)) {
        fact(name, "not opened");
        continue;
      }
      sys_.write(out, name, 2);
      sys_.set_file_time(out, first_date, first_time);
      sys_.set_file_time(out, date, time);
      sys_.close(out);
      fact(name, "dated");
    }
    return 0;
  }

  int hold() {
    FileHandle held = -1;
    fact("held", sys_.open_archive(word(), held) ? 1 : 0);
    char line[100];
    while (sys_.read_answer(line, sizeof line) > 0) {
    }
    return 0;
  }

  int run() {
    const char* scenario = word();
    if (std::strcmp(scenario, "args") == 0) return args();
    if (std::strcmp(scenario, "answers") == 0) return answers();
    if (std::strcmp(scenario, "memory") == 0) return memory();
    if (std::strcmp(scenario, "files") == 0) return files();
    if (std::strcmp(scenario, "devices") == 0) return devices();
    if (std::strcmp(scenario, "dates") == 0) return dates();
    if (std::strcmp(scenario, "hold") == 0) return hold();
    fact("unknown_scenario", scenario);
    return 9;
  }

 private:
  Services& sys_;
  char words_[4096];
  char* cursor_ = words_;
};

}  // namespace

void unvok_main(Services& sys) { sys.exit_process(Probe(sys).run()); }

}  // namespace unvok
