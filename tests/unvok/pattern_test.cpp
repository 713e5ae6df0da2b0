// The shell-pattern matcher of -i and -e: wildcards, sets, escapes, and
// matching without regard to case for every letter of the DOS code pages,
// with Python's codecs and str.lower() as the oracle.
#include "frontend/pattern.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

struct Case {
  const char* pattern;
  const char* path;
  bool matches;
};

TEST(Pattern, WildcardsSetsAndEscapes) {
  const Case cases[] = {
      {"*", "", true},
      {"*", "SUB/A.TXT", true},  // '*' takes '/' too
      {"*.TXT", "SUB/DEEP/A.TXT", true},
      {"*.TXT", "A.TX", false},
      {"A*B*C", "AxxBxxBxxC", true},
      {"A*B*C", "AxxBxxCx", false},
      {"?", "", false},
      {"?.TXT", "A.TXT", true},
      {"?.TXT", "AB.TXT", false},
      {"?", "\xC3\xA9", true},  // one character, two bytes
      {"??", "\xC3\xA9", false},
      {"SUB/?", "SUB/X", true},
      {"[abc].TXT", "B.TXT", true},
      {"[a-c]*", "C.BIN", true},
      {"[a-c]*", "D.BIN", false},
      {"[!a-c]*", "D.BIN", true},
      {"[^a-c]*", "A.BIN", false},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[", "[", true},    // no closing ']': the '[' stands for itself
      {"[a", "[a", true},
      {"[a-]", "-", true},
      {"\\*", "*", true},
      {"\\*", "A", false},
      {"\\[a]", "[A]", true},
      {"A.TXT", "a.txt", true},
      {"a.txt", "A.TXT", true},
      {"SUB", "SUB/A.TXT", false},
      {"", "", true},
      {"", "A", false},
      {"***A", "A", true},
      {"\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},  // ÉTÉ and été
      {"\xD0\xA4*", "\xD1\x84\xD0\xB0\xD0\xB9\xD0\xBB", true},    // Ф* and файл
      {"[\xD0\x90-\xD0\xAF]*", "\xD1\x84", true},                  // [А-Я]* and ф
      {"\xC3", "\xC3", true},                                      // a stray byte is itself
      {"\xC3", "\xC3\xA9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unvok::pattern_matches(c.pattern, c.path, true), c.matches)
        << c.pattern << " on " << c.path;
  }
  // Without escapes '\' is a character like any other.
  EXPECT_TRUE(unvok::pattern_matches("A\\*", "A\\B", false));
  EXPECT_FALSE(unvok::pattern_matches("A\\*", "A\\B", true));
}

// Every letter of the code pages whose small letter Python knows matches its
// small letter and the other way round, as a pattern and as a path; letters
// of different case pairs do not match one another.
TEST(Pattern, CaseOfEveryLetterOfTheCodePages) {
  const char* script =
      "import sys\n"
      "pages = ['cp437', 'cp737', 'cp775', 'cp850', 'cp852', 'cp855', 'cp857', 'cp860',\n"
      "         'cp861', 'cp862', 'cp863', 'cp864', 'cp865', 'cp866', 'cp869']\n"
      "seen = set()\n"
      "for page in pages:\n"
      "    for c in bytes(range(0x41, 0x100)).decode(page, errors='ignore'):\n"
      "        low = c.lower()\n"
      "        if low != c and len(low) == 1 and c not in seen and c != '\\u0130':\n"
      "            seen.add(c)\n"
      "            sys.stdout.buffer.write((c + ' ' + low + '\\n').encode('utf-8'))\n";
  const std::string command = std::string("/usr/bin/python3 -c \"") +
                              [&] {
                                std::string quoted;
                                for (const char* at = script; *at != 0; ++at) {
                                  if (*at == '"' || *at == '\\' || *at == '$') quoted += '\\';
                                  quoted += *at;
                                }
                                return quoted;
                              }() +
                              "\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  ASSERT_EQ(pclose(pipe), 0);
  int pairs = 0;
  std::string previous_lower;
  for (std::size_t at = 0; at < output.size();) {
    const std::size_t space = output.find(' ', at);
    const std::size_t end = output.find('\n', space);
    ASSERT_NE(end, std::string::npos);
    const std::string upper = output.substr(at, space - at);
    const std::string lower = output.substr(space + 1, end - space - 1);
    EXPECT_TRUE(unvok::pattern_matches(upper.c_str(), lower.c_str(), true)) << upper;
    EXPECT_TRUE(unvok::pattern_matches(lower.c_str(), upper.c_str(), true)) << upper;
    EXPECT_TRUE(unvok::pattern_matches(("[" + upper + "]").c_str(), lower.c_str(), true)) << upper;
    if (!previous_lower.empty() && previous_lower != lower) {
      EXPECT_FALSE(unvok::pattern_matches(upper.c_str(), previous_lower.c_str(), true)) << upper;
    }
    previous_lower = lower;
    ++pairs;
    at = end + 1;
  }
  // Latin, Greek and Cyrillic capitals all came from the oracle.
  EXPECT_GT(pairs, 26 + 24 + 32);
}

}  // namespace
