// Writes a VOK archive with the test-side archive builder, for tests written
// in another language (the Windows tests under Wine): the entries come as
// commands on standard input, the archive goes to standard output.
//
//   make_archive <commands >archive
//
// Each command is a line of words; where a command carries bytes (a name, a
// file's contents, a text), the line gives their length and the bytes follow
// the line's newline exactly:
//
//   stored DATE TIME NAME-LENGTH DATA-LENGTH   name, data: method 2, CRC computed
//   directory NAME-LENGTH                      name: a directory begins (method 30)
//   end_directory                              a directory ends (method 31)
//   info METHOD TEXT-LENGTH                    text: information entry, one description record
//   skip METHOD DATA-LENGTH                    data: an entry that is passed over
//   raw LENGTH                                 bytes appended as they are
//   end                                        the end marker
//
// DATE and TIME are the DOS packed date and time in decimal. A command it
// does not know, or bytes that end early, end it with status 2 and a message
// on standard error; the archive is then not written.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/archive_builder.h"

namespace {

[[noreturn]] void refuse(const std::string& why) {
  std::fprintf(stderr, "make_archive: %s\n", why.c_str());
  std::exit(2);
}

// The next line of standard input without its newline; false at the end.
bool next_line(std::string& line) {
  line.clear();
  int c = 0;
  while ((c = std::getchar()) != EOF && c != '\n') line.push_back(static_cast<char>(c));
  return c != EOF || !line.empty();
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    const std::size_t end = line.find(' ', at);
    const std::size_t stop = end == std::string::npos ? line.size() : end;
    if (stop > at) words.push_back(line.substr(at, stop - at));
    at = stop + 1;
  }
  return words;
}

unsigned long number(const std::string& word, unsigned long limit) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(word.c_str(), &end, 10);
  if (word.empty() || *end != 0 || value > limit) refuse("not a number up to " +
                                                         std::to_string(limit) + ": " + word);
  return value;
}

vok_test::Bytes bytes_of_length(const std::string& word) {
  const unsigned long length = number(word, 0xFFFFFFFFul);
  vok_test::Bytes bytes(length);
  if (length > 0 && std::fread(bytes.data(), 1, length, stdin) != length) {
    refuse("the bytes end before their length");
  }
  return bytes;
}

std::string text_of_length(const std::string& word) {
  const vok_test::Bytes bytes = bytes_of_length(word);
  return std::string(bytes.begin(), bytes.end());
}

std::uint8_t method_of(const std::string& word) { return static_cast<std::uint8_t>(number(word, 255)); }

std::uint16_t field16(const std::string& word) {
  return static_cast<std::uint16_t>(number(word, 0xFFFF));
}

}  // namespace

int main() {
  vok_test::ArchiveBuilder archive;
  std::string line;
  while (next_line(line)) {
    const std::vector<std::string> w = words_of(line);
    if (w.empty()) continue;
    const std::string& command = w[0];
    if (command == "stored" && w.size() == 5) {
      const std::string name = text_of_length(w[3]);
      const vok_test::Bytes data = bytes_of_length(w[4]);
      archive.stored(name, data, field16(w[1]), field16(w[2]));
    } else if (command == "directory" && w.size() == 2) {
      archive.directory(text_of_length(w[1]));
    } else if (command == "end_directory" && w.size() == 1) {
      archive.end_directory();
    } else if (command == "info" && w.size() == 3) {
      archive.info(method_of(w[1]), text_of_length(w[2]));
    } else if (command == "skip" && w.size() == 3) {
      archive.skip(method_of(w[1]), bytes_of_length(w[2]));
    } else if (command == "raw" && w.size() == 2) {
      archive.raw(bytes_of_length(w[1]));
    } else if (command == "end" && w.size() == 1) {
      archive.end();
    } else {
      refuse("unknown command: " + line);
    }
  }
  const vok_test::Bytes& bytes = archive.bytes();
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0) {
    refuse("the archive could not be written");
  }
  return 0;
}
