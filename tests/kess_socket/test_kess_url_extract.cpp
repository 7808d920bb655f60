// Address extraction under a clicked character.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kess_url_extract.h"

namespace {

// One table row: the line, where the click falls, and the address expected there, if any.
struct UrlCase {
  const char* line;
  const char* click;  // the clicked character is the first character of this text in line
  const char* expected;  // null: no address
};

// Returns the offset of the first occurrence of click in line, or -1. Since the test requires a
// match, each click text must first appear in its line at the intended place.
int index_of(const char* line, const char* click) {
  const char* p = std::strstr(line, click);
  return p ? static_cast<int>(p - line) : -1;
}

// Every row goes through the same checks. A null expected value means no address may be found at
// that click.
const UrlCase kCases[] = {
    // Prose punctuation around an address.
    {"see example.com, now", "example", "example.com"},
    {"goto:http://example.com/path", "path", "http://example.com/path"},
    {"(example.com/x) more", "x)", "example.com/x"},
    // The left scan stops at a scheme, so brackets in front of it are not seen.
    {"(http://example.com/x)", "x)", "http://example.com/x)"},
    {"[www.example.com].", "example", "www.example.com"},
    {"{example.org}?", "org", "example.org"},
    {"wiki.org/Foo_(bar) ok", "Foo", "wiki.org/Foo_(bar)"},
    {"(example.com", "(", nullptr},
    {"end example.com.", "com", "example.com"},
    // Mail addresses only with a scheme.
    {"mail bob@example.com", "bob", nullptr},
    {"http://bob@example.com", "bob", "http://bob@example.com"},
    // Host-name checks without scheme.
    {"example.com", "e", "example.com"},
    {"example.com/path/to", "to", "example.com/path/to"},
    {"example.com:8080/", "8080", "example.com:8080/"},
    {"example.com:8080", "ex", "example.com:8080"},
    {"example.com:0808/", "ex", nullptr},
    {"example.com:x", "ex", nullptr},
    {"version1.2", "v", nullptr},
    {"a..com", "a", nullptr},
    {"example.COM", "e", nullptr},
    {"example.c", "e", nullptr},
    {"example.co", "e", "example.co"},
    {"example.abcde", "e", nullptr},
    {"x.abcde.com", "x", "x.abcde.com"},
    {"www.example", "w", "www.example"},
    {"ftp://files", "f", nullptr},
    {"ftp://files.example.net", "files", "ftp://files.example.net"},
    {"https://a.b/c?d=1", "d=", "https://a.b/c?d=1"},
    {"nodots", "n", nullptr},
    // Clicks that cannot be part of an address.
    {"see example.com", " ", nullptr},
    {"\"example.com\"", "\"", nullptr},
    {"'example.com'", "com", "example.com"},
    {"a\xe9 example.com", "\xe9", nullptr},
    {"x\xe9" "example.com", "ex", "example.com"},
    {"<http://a.com>", "a.", "http://a.com"},
};

TEST(UrlExtract, TableOfLinesAndClicks) {
  for (const UrlCase& c : kCases) {
    SCOPED_TRACE(std::string(c.line) + " @ " + c.click);
    const int pos = index_of(c.line, c.click);
    ASSERT_GE(pos, 0);
    Buffer out;
    // -7 is a marker that shows whether a failed call left start untouched.
    int start = -7, end = -7;
    const int found = kess_extract_url_from_string(out, c.line, pos, &start, &end);
    if (!c.expected) {
      EXPECT_EQ(found, 0);
      EXPECT_EQ(start, -7);
      continue;
    }
    ASSERT_EQ(found, 1);
    EXPECT_STREQ(out.get_text(), c.expected);
    // end is inclusive. For "see example.com, now" clicked at "example", start is 4 and end is 14,
    // giving the 11 characters of example.com.
    EXPECT_EQ(std::string(c.line + start, end - start + 1), c.expected);
  }
}

TEST(UrlExtract, PositionOutsideTheLineFails) {
  Buffer out;
  int start = 0, end = 0;
  // Position 11 is one past the last character of the 11-character line, and the empty line has no
  // character at 0, so all three calls fail.
  EXPECT_EQ(kess_extract_url_from_string(out, "example.com", -1, &start, &end), 0);
  EXPECT_EQ(kess_extract_url_from_string(out, "example.com", 11, &start, &end), 0);
  EXPECT_EQ(kess_extract_url_from_string(out, "", 0, &start, &end), 0);
}

TEST(UrlExtract, LongCandidateIsCutToTheBuffer) {
  std::string line = "http://a.com/" + std::string(7000, 'x');
  Buffer out;
  int start = 0, end = 0;
  // The line has 7013 characters. Clicking at 6500 finds the address; its text is cut to 5999
  // characters, while end still reports the line's last character, 7012.
  ASSERT_EQ(kess_extract_url_from_string(out, line.c_str(), 6500, &start, &end), 1);
  EXPECT_EQ(out.get_length(), 5999);
  EXPECT_EQ(end, static_cast<int>(line.size()) - 1);
}

}  // namespace
