// Word walking and matching.
#include <gtest/gtest.h>

#include <string>

#include "buffer.h"
#include "kess_string.h"

TEST(Buffer, LongAppendCutsAt5999AndMarks6000) {
  Buffer b;
  std::string big(7000, 'x');
  b.add(big.c_str());
  EXPECT_EQ(b.get_length(), 6000);
  EXPECT_EQ(std::string(b.get_text()).size(), 5999u);
  b.add("more");
  b.add_char('y');
  EXPECT_EQ(std::string(b.get_text()).size(), 5999u);
  EXPECT_TRUE(b.is_full());
}

TEST(Buffer, CharAppendsStopAt5999) {
  Buffer b;
  for (int i = 0; i < 7000; i++) b.add_char('a');
  EXPECT_EQ(b.get_length(), 5999);
  EXPECT_EQ(std::string(b.get_text()).size(), 5999u);
}

TEST(Buffer, NullAppendsMarkerAndWordAndLineStop) {
  Buffer b;
  b.add(nullptr);
  EXPECT_STREQ(b.get_text(), "(null)");
  b.clear();
  b.add_word("look at");
  b.add_line("|one\ntwo");
  EXPECT_STREQ(b.get_text(), "look|one");
}

TEST(WordFunctions, NextArgLastArg) {
  EXPECT_STREQ(next_arg("  look   at  me"), "at  me");
  EXPECT_EQ(next_arg("look"), nullptr);
  EXPECT_EQ(next_arg("   "), nullptr);
  EXPECT_STREQ(next_arg_eol("say hi\nthere"), "hi\nthere");
  EXPECT_EQ(next_arg_eol("say\nhi"), nullptr);
  EXPECT_STREQ(last_arg("a b c"), "c");
  EXPECT_STREQ(last_arg("  a"), "  a");
  EXPECT_EQ(next_arg(nullptr), nullptr);
}

TEST(WordFunctions, Comparisons) {
  struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"North road", "NORTH", 1}, {"north", "northeast", 0}, {"", "", 1}, {" x", "x", 0}};
  for (auto& c : cases) EXPECT_EQ(wordcmp(c.a, c.b), c.expected) << c.a << " / " << c.b;
  std::string w399(399, 'a'), w400(400, 'a');
  EXPECT_EQ(wordcmp(w399.c_str(), w399.c_str()), 1);
  EXPECT_EQ(wordcmp(w400.c_str(), w400.c_str()), 0);
  EXPECT_EQ(multiword_wordcmp("post", "PUT POST"), 1);
  EXPECT_EQ(multiword_wordcmp("get", "PUT POST"), 0);
}

TEST(WordFunctions, Abbreviations) {
  EXPECT_EQ(is_abbrev("NO", "north"), 2);
  EXPECT_EQ(is_abbrev("norths", "north"), 0);
  EXPECT_EQ(is_abbrev("n", "north", 3), 0);
  EXPECT_EQ(is_abbrev("n", "n", 3), 1);
  EXPECT_EQ(is_abbrev("nor", "north", 3), 3);
  EXPECT_EQ(is_abbrev("", "north"), 0);
  EXPECT_EQ(switch_abbrev("-f", "force"), 1);
  EXPECT_EQ(switch_abbrev("--fo", "--force"), 1);
  EXPECT_EQ(switch_abbrev("-F", "force"), 0);
  EXPECT_EQ(switch_abbrev("-f", "--force"), 0);
}

TEST(WordFunctions, IsIntClampsInsteadOfOverflowing) {
  int v = 7;
  EXPECT_EQ(is_int("-5", &v), 1);
  EXPECT_EQ(v, -5);
  EXPECT_EQ(is_int("-x", &v), 0);
  EXPECT_EQ(is_int("+x", &v), 1);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(is_int("12ab", &v), 1);
  EXPECT_EQ(v, 12);
  EXPECT_EQ(is_int("99999999999999999999", &v), 1);
  EXPECT_EQ(v, 2147483647);
  EXPECT_EQ(is_int("-99999999999999999999", &v), 1);
  EXPECT_EQ(v, -2147483647 - 1);
}

TEST(WordFunctions, SafeStrcpyAndWildcards) {
  char dest[4];
  EXPECT_EQ(safe_strcpy(dest, "abcdef", 4), 0);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(safe_strcpy(dest, "abc", 4), 1);
  EXPECT_EQ(safe_strcpy(dest, nullptr, 4), 0);
  EXPECT_STREQ(dest, "");
  struct {
    const char* text;
    const char* pattern;
    int expected;
  } cases[] = {{"abcbc", "a*bc", 1}, {"abcx", "a*bc", 0}, {"", "*", 1},   {"anything", "*", 1},
               {"abc", "abc", 1},    {"abc", "ab", 0},     {"axbyc", "a*b*c", 1}, {"ab", "a*b*c", 0}};
  for (auto& c : cases)
    EXPECT_EQ(kess_wildcard_string_match(c.text, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
}
