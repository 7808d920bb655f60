// Word walking and matching.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "buffer.h"
#include "kess_string.h"

// A 7000-character string keeps its first 5999 characters and reports length 6000, one more than
// is stored. That extra count marks the buffer as cut, and later string and character appends
// leave the text as it is.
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

// Single-character appends stop at 5999 and, unlike the cut string append, leave the length at
// 5999.
TEST(Buffer, CharAppendsStopAt5999) {
  Buffer b;
  for (int i = 0; i < 7000; i++) b.add_char('a');
  EXPECT_EQ(b.get_length(), 5999);
  EXPECT_EQ(std::string(b.get_text()).size(), 5999u);

  // Byte appends keep what the same character appends would keep, zero
  // bytes included, and stay terminated.
  const std::string bytes = std::string(3000, 'b') + std::string(1, '\0') + std::string(3500, 'c');
  // The same 6501 bytes, with a zero byte at index 3000, go one character at a time into chars and
  // as blocks of 10 and 6491 bytes into block, then one more byte after the limit. The texts are
  // compared over 5999 bytes by length, because strlen would stop at the zero.
  Buffer chars, block;
  for (char c : bytes) chars.add_char(c);
  block.add_bytes(bytes.data(), 10);
  block.add_bytes(bytes.data() + 10, int(bytes.size()) - 10);
  block.add_bytes("x", 1);
  EXPECT_EQ(block.get_length(), chars.get_length());
  EXPECT_EQ(std::string(block.get_text(), 5999), std::string(chars.get_text(), 5999));
  EXPECT_EQ(block.get_text()[5999], 0);
  // A buffer cut by a string append (length 6000) keeps that length through a further byte append.
  Buffer full;
  full.add(std::string(7000, 'd').c_str());
  full.add_bytes("e", 1);
  EXPECT_EQ(full.get_length(), 6000);
}

// A null string appends the marker (null). add_word stops at the first space and add_line at the
// first newline, so only look and |one are kept.
TEST(Buffer, NullAppendsMarkerAndWordAndLineStop) {
  Buffer b;
  b.add(nullptr);
  EXPECT_STREQ(b.get_text(), "(null)");
  b.clear();
  b.add_word("look at");
  b.add_line("|one\ntwo");
  EXPECT_STREQ(b.get_text(), "look|one");
}

// next_arg skips leading blanks, the first word and the blanks after it, returning null when no
// second word follows. next_arg_eol does the same, but a newline ends the search, so say\nhi has
// no next word. last_arg on a single word returns the whole text, leading spaces included.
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

// wordcmp returns 1 when the first words are equal ignoring case. North road matches NORTH, but a
// prefix such as north against northeast does not. Two empty texts match, and a leading space
// makes the first word empty.
TEST(WordFunctions, Comparisons) {
  struct {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"North road", "NORTH", 1}, {"north", "northeast", 0}, {"", "", 1}, {" x", "x", 0}};
  for (auto& c : cases) EXPECT_EQ(wordcmp(c.a, c.b), c.expected) << c.a << " / " << c.b;
  // Words are compared only up to a limit: 399 characters still match themselves, 400 do not.
  std::string w399(399, 'a'), w400(400, 'a');
  EXPECT_EQ(wordcmp(w399.c_str(), w399.c_str()), 1);
  EXPECT_EQ(wordcmp(w400.c_str(), w400.c_str()), 0);
  // multiword_wordcmp matches the first text against any word of the second, ignoring case.
  EXPECT_EQ(multiword_wordcmp("post", "PUT POST"), 1);
  EXPECT_EQ(multiword_wordcmp("get", "PUT POST"), 0);
}

// is_abbrev returns the number of characters matched, 2 for NO against north, and 0 when the text
// is empty or longer than the word. The third argument is a least length that a shorter text must
// reach unless it is the whole word, so n fails against north but matches n, and nor reaches 3.
TEST(WordFunctions, Abbreviations) {
  EXPECT_EQ(is_abbrev("NO", "north"), 2);
  EXPECT_EQ(is_abbrev("norths", "north"), 0);
  EXPECT_EQ(is_abbrev("n", "north", 3), 0);
  EXPECT_EQ(is_abbrev("n", "n", 3), 1);
  EXPECT_EQ(is_abbrev("nor", "north", 3), 3);
  EXPECT_EQ(is_abbrev("", "north"), 0);
  // A name without dashes needs one dash before the text, a name with dashes needs the same
  // dashes, and the comparison is case sensitive: -F does not match force, and -f does not match
  // --force.
  EXPECT_EQ(switch_abbrev("-f", "force"), 1);
  EXPECT_EQ(switch_abbrev("--fo", "--force"), 1);
  EXPECT_EQ(switch_abbrev("-F", "force"), 0);
  EXPECT_EQ(switch_abbrev("-f", "--force"), 0);
}

// is_int reads an optional sign and the digits at the start, returning 1 even when other text
// follows (12ab gives 12). Values past the int range are clamped to INT_MAX or INT_MIN instead of
// overflowing.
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

// safe_strcpy copies at most size minus one characters and terminates. It returns 0 when it had to
// cut (abcdef into 4 bytes leaves abc) or when the source is null, which leaves an empty text.
TEST(WordFunctions, SafeStrcpyAndWildcards) {
  char dest[4];
  EXPECT_EQ(safe_strcpy(dest, "abcdef", 4), 0);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(safe_strcpy(dest, "abc", 4), 1);
  EXPECT_EQ(safe_strcpy(dest, nullptr, 4), 0);
  EXPECT_STREQ(dest, "");
  // A star matches any run of characters, the empty run included, and the whole text must be used:
  // abcbc matches a*bc with the star taking bc, while abcx does not.
  struct {
    const char* text;
    const char* pattern;
    int expected;
  } cases[] = {{"abcbc", "a*bc", 1}, {"abcx", "a*bc", 0}, {"", "*", 1},   {"anything", "*", 1},
               {"abc", "abc", 1},    {"abc", "ab", 0},     {"axbyc", "a*b*c", 1}, {"ab", "a*b*c", 0}};
  for (auto& c : cases)
    EXPECT_EQ(kess_wildcard_string_match(c.text, c.pattern), c.expected) << c.text << " ~ " << c.pattern;
}

// Word and line appends stop at 5999 characters, and after a cut string
// append (length 6000) they must neither write past the text nor disturb
// the length.
TEST(Buffer, WordAndLineAppendsNearTheEnd) {
  // 5997 characters leave room for two more before the 5999 limit, so add_word keeps only ab of
  // abcdef and the buffer is full.
  const std::string almost(5997, 'x');
  Buffer b(almost.c_str());
  b.add_word("abcdef ghi");
  EXPECT_EQ(b.get_length(), 5999);
  EXPECT_EQ(std::string(b.get_text()), almost + "ab");
  EXPECT_TRUE(b.is_full());

  const std::string big(7000, 'y');
  // Pass 0 appends a word and pass 1 a line, each to a buffer already cut at length 6000.
  for (int line = 0; line < 2; line++) {
    Buffer cut(big.c_str());
    ASSERT_EQ(cut.get_length(), 6000);
    if (line)
      cut.add_line("");
    else
      cut.add_word(" ");
    EXPECT_EQ(cut.get_length(), 6000);
    EXPECT_EQ(std::strlen(cut.get_text()), 5999u);
  }

  // Assignment copies both text and length. A printf append on a buffer at 5999 then cuts and
  // raises the length to 6000, like a string append.
  Buffer copy;
  copy = b;
  EXPECT_EQ(copy.get_length(), 5999);
  EXPECT_STREQ(copy.get_text(), b.get_text());
  copy.add_printf("%d", 12345);
  EXPECT_EQ(copy.get_length(), 6000);
  EXPECT_EQ(std::strlen(copy.get_text()), 5999u);
}

// Tabs and newlines separate words for next_arg, but a carriage return does not, so a\rb is one
// word. For next_arg_eol a tab separates, and a newline still ends the search after trailing
// spaces.
TEST(WordFunctions, SeparatorsAndLimits) {
  EXPECT_STREQ(next_arg("a\t\n b"), "b");
  EXPECT_EQ(next_arg("a\rb"), nullptr);
  EXPECT_STREQ(next_arg_eol("a\tb c"), "c");
  EXPECT_EQ(next_arg_eol("a   \nb"), nullptr);
  // Null texts give null or 0 rather than a match.
  EXPECT_EQ(last_arg(nullptr), nullptr);
  EXPECT_EQ(wordcmp("a", nullptr), 0);
  EXPECT_EQ(multiword_wordcmp(nullptr, "a"), 0);
  EXPECT_EQ(multiword_wordcmp("b", "  a\tb"), 1);

  // is_abbrev keeps the same 400-character limit as wordcmp, so 399 matching characters count but
  // 400 give 0.
  const std::string a399(399, 'a'), a400(400, 'a');
  EXPECT_EQ(is_abbrev(a399.c_str(), (a399 + "b").c_str()), 399);
  EXPECT_EQ(is_abbrev(a400.c_str(), (a400 + "b").c_str()), 0);
  // The text is read only to its first space, so no rth counts as no. n against n east gives 1
  // despite the least length 3, and a least length of 0 lets a single character do.
  EXPECT_EQ(is_abbrev("no rth", "north"), 2);
  EXPECT_EQ(is_abbrev("n", "n east", 3), 1);
  EXPECT_EQ(is_abbrev("n", "north", 0), 1);
  EXPECT_EQ(is_abbrev(nullptr, "north"), 0);

  // A switch ends at a space (-f x matches), needs exactly the dashes described above (f, --f and
  // ---f fail), must abbreviate the name with nothing extra (-forces and -fx fail), and -F matches
  // Force.
  struct {
    const char* arg;
    const char* name;
    int expected;
  } switches[] = {
      {"-force", "force", 1}, {"-forces", "force", 0}, {"-f x", "force", 1}, {"f", "force", 0},
      {"--f", "force", 0},    {"---f", "--force", 0},  {"--", "--", 1},      {"-fx", "force", 0},
      {"-F", "Force", 1},     {nullptr, "force", 0},
  };
  for (auto& c : switches)
    EXPECT_EQ(switch_abbrev(c.arg, c.name), c.expected) << (c.arg ? c.arg : "(null)") << " / " << c.name;
}

// An exact fit of three characters in four bytes returns 1. A size of 0 returns 0 and leaves the
// destination untouched, a null destination returns 0, and a one-byte destination ends up empty.
TEST(WordFunctions, SafeStrcpyEdgesAndHeapStrings) {
  char dest[4] = "zzz";
  EXPECT_EQ(safe_strcpy(dest, "abc", 4), 1);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(safe_strcpy(dest, "abcd", 4), 0);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(safe_strcpy(dest, "x", 0), 0);
  EXPECT_STREQ(dest, "abc");
  EXPECT_EQ(safe_strcpy(nullptr, "x", 4), 0);
  const std::string huge(7000, 'h');
  char one[1];
  EXPECT_EQ(safe_strcpy(one, huge.c_str(), 1), 0);
  EXPECT_STREQ(one, "");

  // kess_string_dup gives a heap copy. sfree frees it and sets the pointer to null, so a second
  // sfree on the same pointer is accepted. A null kess_string_free is accepted too, and a null
  // kess_string_dup returns null.
  const char* s = kess_string_dup("heap");
  EXPECT_STREQ(s, "heap");
  sfree(&s);
  EXPECT_EQ(s, nullptr);
  sfree(&s);
  kess_string_free(nullptr);
  EXPECT_EQ(kess_string_dup(nullptr), nullptr);
}
