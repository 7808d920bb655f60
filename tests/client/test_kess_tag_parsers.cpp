// Tag data read without a display: which handler a tag name reaches, the
// numbers of "hp", "enemyhp" and "xpp", the "dirs" mask, events, the ping
// round trip, the log-in name and where server text goes.
#include "kess_tag_parsers.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "buffer.h"

namespace {

// Names match exactly and case-sensitively. "bclear" is checked before the button rule. "b" plus a
// positive number gives a hint button and "bf" plus a positive number gives a function-key button.
// Trailing text after the digits is ignored, so "b12x" is 12. Zero, negative or missing numbers
// give none, and an oversized number saturates to INT_MAX.
TEST(TagParsers, TagNamesReachTheirHandlerByExactName) {
  struct row {
    const char* name;
    kess_tag tag;
    int button;
  } rows[] = {
      {"login", kess_tag::login, 0},       {"map", kess_tag::map, 0},
      {"dirs", kess_tag::dirs, 0},         {"ncombat", kess_tag::ncombat, 0},
      {"hp", kess_tag::hp, 0},             {"sound", kess_tag::sound, 0},
      {"undivert", kess_tag::undivert, 0}, {"icons", kess_tag::icons, 0},
      {"bclear", kess_tag::bclear, 0},  // before the button rule
      {"b7", kess_tag::hint_button, 7},    {"b12x", kess_tag::hint_button, 12},
      {"bf3", kess_tag::fkey_button, 3},   {"bf0", kess_tag::none, 0},
      {"b0", kess_tag::none, 0},           {"bx", kess_tag::none, 0},
      {"b-2", kess_tag::none, 0},          {"zz", kess_tag::none, 0},
      {"Login", kess_tag::none, 0},        {"hp ", kess_tag::none, 0},
      {"", kess_tag::none, 0},             {"b99999999999", kess_tag::hint_button, INT_MAX},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Starting at -1 shows that classification always writes the button, with 0 for anything that
    // is not a button.
    int button = -1;
    EXPECT_EQ(kess_classify_tag(r.name, &button), r.tag);
    EXPECT_EQ(button, r.button);
  }
}

// The event word is followed by a space or tab, and rest points past that whitespace. "ColorFlash"
// matches but "LOGOFF" does not, and "tqpong " with its trailing space is unknown. Rest is empty
// text, never null, when nothing follows.
TEST(TagParsers, Events) {
  struct row {
    const char* data;
    kess_event event;
    const char* rest;
  } rows[] = {
      {"colorflash ff0000 000000 10", kess_event::colorflash, "ff0000 000000 10"},
      {"ColorFlash\tx", kess_event::colorflash, "x"},
      {"colorflash", kess_event::colorflash, ""},
      {"tqpong", kess_event::tqpong, ""},
      {"tqpong ", kess_event::unknown, ""},
      {"newcreate", kess_event::newcreate, ""},
      {"logoff", kess_event::logoff, ""},
      {"LOGOFF", kess_event::unknown, ""},
      {"", kess_event::unknown, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.data);
    const char* rest = nullptr;
    EXPECT_EQ(kess_classify_event(r.data, &rest), r.event);
    EXPECT_STREQ(rest, r.rest);
  }
}

// Each whitespace-separated word counts, even with no number in it ("x" stores 0). Only the
// leading integer is read ("12abc" gives 12), and out-of-range values saturate. Whitespace-only
// text returns 0 words.
TEST(TagParsers, NumbersAreReadWordByWordAndClamped) {
  struct row {
    const char* data;
    int count;
    int first, second;
  } rows[] = {
      {"1 2", 2, 1, 2},
      {"  -7\t+8\n", 2, -7, 8},
      {"x 5", 2, 0, 5},
      {"12abc 3", 2, 12, 3},
      {"99999999999999 -99999999999999", 2, INT_MAX, INT_MIN},
      {"", 0, 0, 0},
      {" \t\n", 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.data);
    int out[2] = {0, 0};
    EXPECT_EQ(kess_tag_numbers(r.data, out, 2), r.count);
    EXPECT_EQ(out[0], r.first);
    EXPECT_EQ(out[1], r.second);
  }
}

// The first word turns the feature on or off in any case; any other word, or empty text, gives -1.
// The mask is two base-32 digits from 'A' = 0 to '`' = 31, with the first digit high. "YA" is 24 *
// 32 + 0 = 768 and "BF" is 1 * 32 + 5 = 37. The mask counts as given when a second word exists,
// and as valid only when it is exactly two characters in range.
TEST(TagParsers, Dirs) {
  struct row {
    const char* data;
    int enable, mask_given, mask_valid, mask;
  } rows[] = {
      {"on AB", 1, 1, 1, 1},
      {"ON A`", 1, 1, 1, 31},
      {"off", 0, 0, 0, 0},
      {"on", 1, 0, 0, 0},
      {"on YA", 1, 1, 1, 768},  // up and down
      {"on BF", 1, 1, 1, 37},
      {"sideways AE", -1, 1, 1, 4},  // a bad word still sets the mask
      {"on A", 1, 1, 0, 0},          // one character only
      {"on Aa", 1, 1, 0, 0},         // past '`'
      {"on @A", 1, 1, 0, 0},         // before 'A'
      {"on \xc1\xc1", 1, 1, 0, 0},   // high bytes are negative, never a mask
      {"", -1, 0, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.data);
    const kess_dirs_data d = kess_parse_dirs(r.data);
    EXPECT_EQ(d.enable, r.enable);
    EXPECT_EQ(d.mask_given, r.mask_given);
    EXPECT_EQ(d.mask_valid, r.mask_valid);
    EXPECT_EQ(d.mask, r.mask);
  }
}

// Each given number is stored into its field in order, up to six. The call returns 1 only when all
// six are given and at least one differs from what was stored. Extra numbers are ignored.
TEST(TagParsers, HpStoresWhatIsGivenAndRepaintsOnlyOnAFullChange) {
  int v[6] = {-1, 1, -1, 1, -1, 1};
  int* const fields[6] = {&v[0], &v[1], &v[2], &v[3], &v[4], &v[5]};
  EXPECT_EQ(kess_apply_hp("10 20 30 40 50", fields), 0);  // five numbers: stored, no repaint
  EXPECT_EQ(v[4], 50);
  EXPECT_EQ(v[5], 1);
  EXPECT_EQ(kess_apply_hp("10 20 30 40 50 60", fields), 1);
  EXPECT_EQ(kess_apply_hp("10 20 30 40 50 60", fields), 0);  // nothing changed
  EXPECT_EQ(kess_apply_hp("11", fields), 0);
  EXPECT_EQ(v[0], 11);
  EXPECT_EQ(kess_apply_hp("11 20 30 40 50 60 70", fields), 0);  // extra numbers are ignored
}

// The result is 2 for a percent and name that changed, and 1 when both are given but unchanged;
// runs of spaces before the name do not count as a change. A percent alone gives 0, keeping the
// old name. Empty text gives -1 and resets percent to -1 and the name to "(no enemy)".
TEST(TagParsers, EnemyHp) {
  int percent = -1;
  Buffer name("(no enemy)");
  EXPECT_EQ(kess_apply_enemy_hp("57 a big rat", &percent, &name), 2);
  EXPECT_EQ(percent, 57);
  EXPECT_STREQ(name.get_text(), "a big rat");
  EXPECT_EQ(kess_apply_enemy_hp("57   a big rat", &percent, &name), 1);  // the same enemy, unchanged
  EXPECT_EQ(kess_apply_enemy_hp("40 a big rat", &percent, &name), 2);
  EXPECT_EQ(kess_apply_enemy_hp("33", &percent, &name), 0);  // stored, no repaint
  EXPECT_EQ(percent, 33);
  EXPECT_STREQ(name.get_text(), "a big rat");
  EXPECT_EQ(kess_apply_enemy_hp("", &percent, &name), -1);
  EXPECT_EQ(percent, -1);
  EXPECT_STREQ(name.get_text(), "(no enemy)");
  // A name longer than the buffer is cut, not overrun.
  const std::string huge = "5 " + std::string(20000, 'n');
  EXPECT_EQ(kess_apply_enemy_hp(huge.c_str(), &percent, &name), 2);
  EXPECT_EQ(std::string(name.get_text()).size(), 5999u);
}

// New values are compared place by place with the stored ones, in their unsorted order. So "5 80
// 20" differs from a stored 80, 20, 5. At most eight values are kept, and missing places become 0,
// so empty text counts as a change and clears the values.
TEST(TagParsers, XppComparesPlaceByPlaceBeforeSorting) {
  int exp[8] = {};
  EXPECT_EQ(kess_apply_xpp("5 80 20", exp), 1);
  EXPECT_EQ(exp[0], 5);
  EXPECT_EQ(exp[3], 0);
  // What the status display keeps after sorting.
  int sorted[8] = {80, 20, 5, 0, 0, 0, 0, 0};
  EXPECT_EQ(kess_apply_xpp("5 80 20", sorted), 1);  // 5 differs from the stored 80
  int again[8] = {80, 20, 5, 0, 0, 0, 0, 0};
  EXPECT_EQ(kess_apply_xpp("80 20 5", again), 0);
  EXPECT_EQ(kess_apply_xpp("1 2 3 4 5 6 7 8 9", again), 1);
  EXPECT_EQ(again[7], 8);
  EXPECT_EQ(kess_apply_xpp("", again), 1);
  EXPECT_EQ(again[0], 0);
}

// The name is the text up to the first newline, cut to 5999 characters. A leading newline gives an
// empty name.
TEST(TagParsers, LoginNameIsTheFirstLine) {
  struct row {
    std::string data;
    std::string name;
  } rows[] = {
      {"Arwen\nmore text", "Arwen"},
      {"", ""},
      {"\nArwen", ""},
      {"Two Words", "Two Words"},
      {std::string(7000, 'a'), std::string(5999, 'a')},
  };
  for (const row& r : rows) {
    Buffer name;
    kess_login_name(r.data.c_str(), &name);
    EXPECT_EQ(std::string(name.get_text()), r.name);
  }
}

// Times are in microseconds and the result is truncated milliseconds: 1000123456 - 1000000000 =
// 123456 gives 123. A sent time of 0 means nothing is outstanding and ms stays -1. A clock that
// went back gives 0, and the result is capped at 600000.
TEST(TagParsers, PingRoundTrip) {
  struct row {
    int64_t now, sent;
    int outstanding, ms;
  } rows[] = {
      {1000123456, 1000000000, 1, 123},
      {1000000999, 1000000000, 1, 0},           // truncated towards zero
      {1000000000, 0, 0, -1},                   // no ping outstanding
      {1000000000, 2000000000, 1, 0},           // the clock went back
      {INT64_MAX / 2, 1, 1, 600000},            // capped
  };
  for (const row& r : rows) {
    int ms = -1;
    EXPECT_EQ(kess_ping_round_trip(r.now, r.sent, &ms), r.outstanding);
    EXPECT_EQ(ms, r.ms);
  }
}

// Without divert, text always goes to the current window. With divert, text goes to the channel
// window, and also to the main display when duplication is on or the channel window is off. It
// never goes to the current window in that case.
TEST(TagParsers, TextRouting) {
  struct row {
    int divert, window, dupe;
    int to_channel, to_main, to_current;
  } rows[] = {
      {0, 0, 0, 0, 0, 1}, {0, 1, 0, 0, 0, 1}, {0, 1, 1, 0, 0, 1}, {0, 0, 1, 0, 0, 1},
      {1, 1, 0, 1, 0, 0},  // only the channel window
      {1, 1, 1, 1, 1, 0},  // duplicated into the main display, never a popup
      {1, 0, 0, 1, 1, 0},  // the channel window is off: the main display too
      {1, 0, 1, 1, 1, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.divert << r.window << r.dupe);
    const kess_text_route route = kess_route_text(r.divert, r.window, r.dupe);
    EXPECT_EQ(route.to_channel, r.to_channel);
    EXPECT_EQ(route.to_main, r.to_main);
    EXPECT_EQ(route.to_current, r.to_current);
  }
}

}  // namespace
