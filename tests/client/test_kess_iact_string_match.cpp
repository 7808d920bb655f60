// Wildcard matching with captures.
#include <gtest/gtest.h>

#include "kess_main_window.h"

namespace {

// Per the table: a text that ends early still matches ("abc" against "ab"), while extra text does
// not ("abcd"). A star needs its literal tail to end the text, so "a*b" fails on "axxbyy" but
// matches "axxbyyb", capturing "xxbyy". A newline ends the text.
TEST(IactStringMatch, TableOfPatterns) {
  struct Case {
    const char* pattern;
    const char* text;
    int match;
    const char* c1;
    const char* c2;
  };
  const Case cases[] = {
      {"*tells you*", "Bob tells you hello there", 1, "Bob ", " hello there"},
      {"abc", "abc", 1, "", ""},
      {"abc", "ab", 1, "", ""},
      {"abc", "abcd", 0, "", ""},
      {"abc", "abx", 0, "", ""},
      {"a*b", "axxbyy", 0, "", ""},
      {"a*b", "axxbyyb", 1, "xxbyy", ""},
      {"a**b*", "a-b-b\nnext", 1, "-", "-b"},
      {"*", "", 1, "", ""},
      {"x*y", "x", 0, "", ""},
      {"*said '*'", "Ann said 'hi'", 1, "Ann ", "hi"},
  };
  for (const Case& c : cases) {
    Buffer c1, c2;
    EXPECT_EQ(iact_string_match(c.pattern, c.text, &c1, &c2, nullptr, nullptr), c.match) << c.pattern << " / " << c.text;
    if (!c.match) continue;
    EXPECT_STREQ(c1.get_text(), c.c1) << c.pattern;
    EXPECT_STREQ(c2.get_text(), c.c2) << c.pattern;
  }
}

TEST(IactStringMatch, OnlyFourStarsCapture) {
  // Stars past the fourth still match text but have no buffer to fill. Null buffers are accepted.
  Buffer c[4];
  EXPECT_EQ(iact_string_match("*1*2*3*4*", "a1b2c3d4e", &c[0], &c[1], &c[2], &c[3]), 1);
  EXPECT_STREQ(c[0].get_text(), "a");
  EXPECT_STREQ(c[3].get_text(), "d");
  EXPECT_EQ(iact_string_match("*", "anything", nullptr, nullptr, nullptr, nullptr), 1);
}

}  // namespace
