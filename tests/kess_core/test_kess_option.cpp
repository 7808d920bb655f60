// Option, keyword and word-in-list matching.
#include <gtest/gtest.h>

#include <string>

#include "kess_option.h"
#include "kess_string.h"
#include "log_capture.h"

// Each row calls one matcher on a word list and a word. The rows show that matching ignores case
// and that a null list or empty word gives 0. insult_abbrev takes a prefix of any listed word.
// allword_abbrev needs every word of its second argument to prefix some listed word, and a null
// second argument passes. insultcmp needs a whole word. multiword_insultcmp takes the word first
// and the list second. allword_required_insultcmp needs every word whole and fails on either null.
TEST(WordInList, Table) {
  struct {
    int (*test)(const char*, const char*);
    const char* a;
    const char* b;
    int expected;
  } cases[] = {
      {insult_abbrev, "you silly goose", "sil", 1},
      {insult_abbrev, "you silly goose", "ilk", 0},
      {insult_abbrev, "you silly goose", "GOOSE extra", 1},  // only the first word of abbr counts
      {insult_abbrev, "you silly goose", "", 0},
      {insult_abbrev, nullptr, "x", 0},
      {allword_abbrev, "red apple pie", "pi ap", 1},
      {allword_abbrev, "red apple pie", "pi ap x", 0},
      {allword_abbrev, "red apple pie", nullptr, 1},
      {allword_abbrev, nullptr, "pi", 0},
      {insultcmp, "red apple pie", "APPLE", 1},
      {insultcmp, "red apple pie", "app", 0},
      {multiword_insultcmp, "pie", "red apple pie", 1},
      {multiword_insultcmp, "pi", "red apple pie", 0},
      {allword_required_insultcmp, "red apple pie", "pie red", 1},
      {allword_required_insultcmp, "red apple pie", "pie re", 0},
      {allword_required_insultcmp, nullptr, "pie", 0},
      {allword_required_insultcmp, "red apple pie", nullptr, 0},
  };
  for (auto& c : cases) {
    // Null arguments print as "(null)", because streaming a null char pointer into the message
    // would be undefined.
    EXPECT_EQ(c.test(c.a, c.b), c.expected) << (c.a ? c.a : "(null)") << " / " << (c.b ? c.b : "(null)");
  }
}

// The third argument is a minimum length: "sw" fails at 3 while "swo" passes, and "now" passes at
// 5 only because it is the whole word. Words of 400 characters or more match nothing, so a
// 399-character word is the longest that still matches.
TEST(WordInList, AbbreviationMinimumAndOverlongWords) {
  EXPECT_EQ(multiword_is_abbrev("swo", "get sword now", 3), 1);
  EXPECT_EQ(multiword_is_abbrev("sw", "get sword now", 3), 0);
  EXPECT_EQ(multiword_is_abbrev("now", "get sword now", 5), 1);  // the whole word
  EXPECT_EQ(multiword_is_abbrev("s", "get sword now", 0), 1);
  const std::string w399(399, 'q'), w400(400, 'q');
  EXPECT_EQ(insultcmp(("a " + w399).c_str(), w399.c_str()), 1);
  EXPECT_EQ(insultcmp(("a " + w400).c_str(), w400.c_str()), 0);
  EXPECT_EQ(insult_abbrev(("a " + w400 + "z").c_str(), w400.c_str()), 0);
  EXPECT_EQ(insult_abbrev(("a " + w399).c_str(), "qq"), 1);
  EXPECT_EQ(insult_abbrev(("a " + w400).c_str(), "qq"), 0);
  EXPECT_EQ(multiword_is_abbrev("qq", ("a " + w400).c_str(), 0), 0);
}

// In these rows flag 1 looks for the option as the first word, 2 as the last and 4 anywhere.
// Adding 8 also accepts an abbreviation ("-f", "No"). With flag 4 the character before the option
// may be anything ("--force"). When the option is null, the output is empty.
TEST(ExtractOption, Table) {
  struct {
    const char* text;
    const char* option;
    int flags;
    int result;
    const char* out;
  } cases[] = {
      {"get sword -force", "-force", 2, 1, "get sword"},
      {"get sword -force", "-force", 1, 0, ""},
      {"-force get sword", "-force", 1, 1, "get sword"},
      {"-force  get  sword", "-force", 4, 1, "get  sword"},  // the rest stays unchanged
      {"get  -f  sword now", "-force", 12, 1, "get sword now"},
      {"get  -f  sword now", "-force", 4, 0, "get -f sword now"},
      {"get --force sword", "-force", 4, 1, "get sword"},  // any first character before the option
      {"get -fx sword", "-force", 12, 0, "get -fx sword"},
      {"get - sword", "-", 12, 1, "get sword"},
      {"get - sword", "-force", 12, 0, "get - sword"},
      {"look at North  now", "north", 4, 1, "look at now"},
      {"look at No now", "north", 12, 1, "look at now"},
      {"look at no", "north", 4, 0, "look at no"},
      {"-force", "-force", 2, 1, ""},
      {"get sword", nullptr, 4, 0, ""},
  };
  for (auto& c : cases) {
    // The buffer starts as "stale", so each row also shows that the call replaces the buffer's
    // text, even when it returns 0.
    Buffer out("stale");
    EXPECT_EQ(extract_string_option(c.text, out, c.option, c.flags), c.result) << c.text << " " << c.flags;
    EXPECT_STREQ(out.get_text(), c.out) << c.text << " " << c.flags;
  }
}

// extract_force_flag returns nullptr when nothing is left after the flag, the same pointer when
// there is no flag, and the buffer's text otherwise; found is set on every call.
TEST(ExtractOption, FlagsAndChaff) {
  Buffer out;
  int found = -1;
  EXPECT_EQ(extract_force_flag("-force", out, &found), nullptr);
  EXPECT_EQ(found, 1);
  const char* look = "look";
  EXPECT_EQ(extract_force_flag(look, out, &found), look);
  EXPECT_EQ(found, 0);
  EXPECT_STREQ(extract_force_flag("drop -fo all", out, &found), "drop all");
  EXPECT_EQ(found, 1);
  EXPECT_EQ(extract_string_flag("", out, "-x", &found), nullptr);
  EXPECT_EQ(extract_string_flag(nullptr, out, "-x", nullptr), nullptr);

  // remove_string_chaff appends to the buffer, so the leading "[" stays. Removing every word
  // leaves an empty string, and null text writes "(null)".
  Buffer chaffless("[");
  remove_string_chaff("take the sword from the box", chaffless, "the from");
  EXPECT_STREQ(chaffless.get_text(), "[take sword box");
  Buffer only;
  remove_string_chaff("the the", only, "the");
  EXPECT_STREQ(only.get_text(), "");
  Buffer null_text;
  remove_string_chaff(nullptr, null_text, nullptr);
  EXPECT_STREQ(null_text.get_text(), "(null)");
}

TEST(ExtractOption, EmptyWordMatchesNothing) {
  // A chaff list or option beginning with a blank holds an empty word; it
  // must neither match an empty or blank-led text nor loop removing it.
  struct {
    const char* text;
    const char* chaff;
    const char* out;
  } cases[] = {
      {"", " ", ""}, {"", " the", ""}, {"the box", " the", "the box"}, {"\tx", "\t", "\tx"}, {" a", "\n", " a"},
  };
  for (auto& c : cases) {
    Buffer out;
    remove_string_chaff(c.text, out, c.chaff);
    EXPECT_STREQ(out.get_text(), c.out) << "[" << c.text << "] [" << c.chaff << "]";
  }
  Buffer out;
  EXPECT_EQ(extract_string_option("", out, " x", KESS_OPTION_ANYWHERE), 0);
  EXPECT_EQ(extract_string_option(" x", out, "", KESS_OPTION_FIRST), 0);
}

// The keyword "null", in any case, empties the list, and the message depends on whether the list
// was already empty. Only the first word of a keyword is used. Added words go to the front,
// removal ignores case, and removing the last word leaves the list null.
TEST(KeywordList, ToggleSequence) {
  const char* list = nullptr;
  struct {
    const char* keyword;
    const char* message;
    const char* list;
  } steps[] = {
      {"NULL", "List is already empty.", nullptr},
      {"gold", "Keyword added.", "gold"},
      {"Silver coins", "Keyword added.", "Silver gold"},
      {"GOLD", "Keyword removed.", "Silver"},
      {"silver", "Keyword removed.", nullptr},
      {"gem", "Keyword added.", "gem"},
      {"null", "List deleted.", nullptr},
  };
  for (auto& s : steps) {
    EXPECT_STREQ(add_remove_keyword_line(s.keyword, &list), s.message) << s.keyword;
    EXPECT_STREQ(list, s.list) << s.keyword;
  }
  // The list is heap-allocated with kess_string_dup, because the function frees or replaces the
  // string it is given.
  list = kess_string_dup("gold Silver  GOLD");
  EXPECT_STREQ(add_remove_keyword_line("gold", &list), "Keyword removed.");  // every occurrence goes
  EXPECT_STREQ(list, "Silver");

  kess_test::log_capture log(1);
  // A null destination or a null keyword returns nullptr; only the message for the null
  // destination is checked.
  EXPECT_EQ(add_remove_keyword_line("gold", nullptr), nullptr);
  EXPECT_EQ(add_remove_keyword_line(nullptr, &list), nullptr);
  EXPECT_TRUE(log.has("Error in add_remove_keyword_line(), null dest?\n"));
  kess_string_free(&list);
}
