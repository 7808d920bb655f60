// What the panels around the terminal read from the server's tags, and their
// layout arithmetic with injected text sizes, without a display.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "kess_group_display.h"
#include "kess_progress_bar.h"
#include "kess_status_bar.h"
#include "kess_status_display.h"
#include "log_capture.h"

namespace {

// A line is six numbers (hp, hp_max, mana, mana_max, move, move_max) followed by a name. Dashes
// around the name give kind 2 and a leading dot gives kind 1, with the marks stripped. Inner
// dashes stay, so "-Re-x-" becomes "Re-x". A trailing carriage return is dropped, and all words
// after the numbers form one name.
TEST(GroupLines, MembersAndMarkedNames) {
  struct {
    const char* line;
    int values[6];
    int kind;
    const char* name;
  } cases[] = {
      {"10 20 5 10 30 40 Bob", {10, 20, 5, 10, 30, 40}, 0, "Bob"},
      {"1 2 3 4 5 6 -Rex-", {1, 2, 3, 4, 5, 6}, 2, "Rex"},
      {"1 2 3 4 5 6 .Rex", {1, 2, 3, 4, 5, 6}, 1, "Rex"},
      {"1 2 3 4 5 6 -Re-x-", {1, 2, 3, 4, 5, 6}, 2, "Re-x"},
      {"1 2 3 4 5 6 .Rex.\r", {1, 2, 3, 4, 5, 6}, 1, "Rex"},
      {"1 2 3 4 5 6 Sir Bob the Bold", {1, 2, 3, 4, 5, 6}, 0, "Sir Bob the Bold"},
      {"1 2 3 4 5 6", {1, 2, 3, 4, 5, 6}, 0, ""},
      {"-5 99999999999 0 0 0 -99999999999 x", {-5, INT_MAX, 0, 0, 0, INT_MIN}, 0, "x"},
  };
  for (const auto& c : cases) {
    // The test takes ownership of each returned object. A null result means the line was rejected.
    std::unique_ptr<hpbar_display_data> m(kess_group_display::parse_update_line(c.line));
    ASSERT_NE(m, nullptr) << c.line;
    const int got[6] = {m->hp, m->hp_max, m->mana, m->mana_max, m->move, m->move_max};
    // Out-of-range numbers saturate instead of failing: 99999999999 reads as INT_MAX and
    // -99999999999 as INT_MIN.
    for (int i = 0; i < 6; i++) EXPECT_EQ(got[i], c.values[i]) << c.line << " value " << i;
    EXPECT_EQ(m->kind, c.kind) << c.line;
    EXPECT_STREQ(m->name.get_text(), c.name) << c.line;
  }
}

// The offset counts values from 0. "ten" fails as value 2 and "x" as value 0. "1 2 3 4 5" fails at
// value 5 because the sixth number is missing.
TEST(GroupLines, BadValueNamesItsOffset) {
  kess_test::log_capture log(2);
  struct {
    const char* line;
    int offset;
  } cases[] = {{"10 20 ten 10 30 40 Bob", 2}, {"x", 0}, {"1 2 3 4 5", 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(kess_group_display::parse_update_line(c.line), nullptr) << c.line;
    EXPECT_TRUE(log.has("kess_group_display::parse_update_line() - bad value at offset " + std::to_string(c.offset) +
                        "."))
        << c.line;
  }
  // An empty line is also rejected; its log text is not checked here.
  EXPECT_EQ(kess_group_display::parse_update_line(""), nullptr);
}

// The fill is value * w / max, truncated and kept within 0..w. A max of zero or below gives a full
// bar, and a negative value gives an empty one. For example, (INT_MAX - 1) * 640 / INT_MAX is
// 639.99..., which truncates to 639; that product only fits because the arithmetic is done in 64
// bits.
TEST(BarFill, ClampedIn64Bits) {
  struct {
    long long value, max;
    int w, fill;
  } cases[] = {
      {10, 20, 100, 50}, {5, 0, 100, 100},   {5, -3, 100, 100}, {-1, 1, 100, 0},
      {INT_MAX, 1, 100, 100}, {INT_MAX, INT_MAX, 640, 640}, {INT_MAX - 1, INT_MAX, 640, 639}, {INT_MIN, 5, 100, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(kess_bar_fill(c.value, c.max, c.w), c.fill) << c.value << "/" << c.max;
}

// The text is three flag characters for outdoors, visible and cloudy, then terrain, minute and
// time text. The time text runs to the end of the line. In "1x1" the visible and cloudy flags both
// come out 0. A minute of -5000000000 saturates to INT_MIN.
TEST(SkyState, FlagsTerrainMinuteAndText) {
  struct {
    const char* text;
    int ok, outdoors, visible, cloudy, terrain, minute;
    const char* time_text;
  } cases[] = {
      {"110 5 720 12:00 pm", 1, 1, 1, 0, 5, 720, "12:00 pm"},
      {"111 2 0 midnight\nrest", 1, 1, 1, 1, 2, 0, "midnight"},
      {"1x1 2 720", 1, 1, 0, 0, 2, 720, ""},
      {"0 3 100", 1, 0, 0, 0, 3, 100, ""},
      {"x 3 -5000000000 late", 1, 0, 0, 0, 3, INT_MIN, "late"},
  };
  for (const auto& c : cases) {
    const kess_sky_state s = kess_parse_skystate(c.text);
    EXPECT_EQ(s.ok, c.ok) << c.text;
    EXPECT_EQ(s.outdoors, c.outdoors) << c.text;
    EXPECT_EQ(s.visible, c.visible) << c.text;
    EXPECT_EQ(s.cloudy, c.cloudy) << c.text;
    EXPECT_EQ(s.terrain, c.terrain) << c.text;
    EXPECT_EQ(s.minute, c.minute) << c.text;
    EXPECT_STREQ(s.text, c.time_text) << c.text;
  }
  struct {
    const char* text;
    int error;
  } bad[] = {{"111 forest 100", 1}, {"111 2 noon", 2}, {"111", 1}, {"", 1}, {nullptr, 1}};
  for (const auto& c : bad) {
    const kess_sky_state s = kess_parse_skystate(c.text);
    EXPECT_EQ(s.ok, 0) << (c.text ? c.text : "null");
    EXPECT_EQ(s.error, c.error) << (c.text ? c.text : "null");
  }
}

// Each of the first five characters sets one flag: '1' gives 1 and anything else gives 0. Flags
// past the end of the text are set to 0. The 9s show that all five flags are written every time.
TEST(StatusIcons, FlagPerCharacter) {
  struct {
    const char* text;
    int flags[5];
  } cases[] = {{"10101", {1, 0, 1, 0, 1}}, {"1", {1, 0, 0, 0, 0}},    {"", {0, 0, 0, 0, 0}},
               {nullptr, {0, 0, 0, 0, 0}}, {"0x111111", {0, 0, 1, 1, 1}}};
  for (const auto& c : cases) {
    int flags[5] = {9, 9, 9, 9, 9};
    kess_parse_icons(c.text, flags);
    for (int i = 0; i < 5; i++) EXPECT_EQ(flags[i], c.flags[i]) << (c.text ? c.text : "null") << " icon " << i;
  }
}

// The average is the integer mean of up to the last four pings. After five pings it is (200 + 300
// + 400 + 500) / 4 = 350, while count stops at 4.
TEST(PingHistory, AverageOfTheLastFour) {
  kess_ping_history p;
  const int pings[] = {100, 200, 300, 400, 500};
  const int averages[] = {100, 150, 200, 250, 350};
  for (int i = 0; i < 5; i++) {
    p.record(pings[i]);
    EXPECT_EQ(p.average, averages[i]) << i;
  }
  EXPECT_EQ(p.count, 4);
  p.record(600000);
  p.record(600000);
  p.record(600000);
  p.record(600000);
  EXPECT_EQ(p.average, 600000);
  p.reset();
  EXPECT_EQ(p.count, 0);
}

// Worked numbers for the wide case. text_y = (22 - 14) / 2 = 4 and lock_x = 500 - 21 = 479. Ping
// ends 10 pixels before the lock at 469 and starts at 409. Time ends 10 pixels before ping at 399
// and starts at 344. The sky spans from 100 to 10 pixels before the time: 344 - 10 - 100 = 234.
TEST(StatusBarLayout, FieldsFromTheRightAndAMinimumSky) {
  // 500 by 22, text 14 high, lock 21, ping 60, time 55 wide.
  const kess_status_bar_layout wide = kess_compute_status_bar_layout(500, 22, 14, 21, 60, 55);
  EXPECT_EQ(wide.text_y, 4);
  EXPECT_EQ(wide.lock_x, 479);
  EXPECT_EQ(wide.ping_right, 469);
  EXPECT_EQ(wide.ping_x, 409);
  EXPECT_EQ(wide.time_right, 399);
  EXPECT_EQ(wide.time_left, 344);
  EXPECT_EQ(wide.sky_x, 100);
  EXPECT_EQ(wide.sky_width, 234);
  // Narrow: the time field starts at 131 and the others follow it beyond the window.
  const kess_status_bar_layout narrow = kess_compute_status_bar_layout(200, 22, 14, 21, 60, 55);
  // In the narrow case 131 = sky_x 100 + the 21-pixel minimum sky + the 10-pixel gap. Each later
  // field follows left to right: time 131..186, ping 196..256, lock 266..287.
  EXPECT_EQ(narrow.time_left, 131);
  EXPECT_EQ(narrow.time_right, 186);
  EXPECT_EQ(narrow.ping_x, 196);
  EXPECT_EQ(narrow.lock_x, 200 - 21 + 87);
  EXPECT_EQ(narrow.right_limit, 287);
  EXPECT_EQ(narrow.sky_width, 21);
}

// Daylight ramps over the 75 minutes from minute 360: (397 - 360) * 255 / 75 = 37 * 255 / 75. It
// falls over the 75 minutes before 1200: (1200 - 1199) * 255 / 75 = 3. Minute 435 and minute 1124
// both reach the full peak of 208. A glow of -1 means none, and dawn is set to 1 only for the
// morning cases.
TEST(SkyTime, DaylightAndGlow) {
  struct {
    int minute, peak, daylight, glow, dawn;
  } cases[] = {
      {0, 255, 0, -1, 0},     {359, 255, 0, 98, 1},   {397, 255, 37 * 255 / 75, 227, 1}, {435, 208, 208, 153, 1},
      {720, 255, 255, -1, 0}, {1124, 208, 208, 210, 0}, {1199, 255, 3, 87, 0},           {1200, 255, 0, 85, 0},
      {1230, 255, 0, -1, 0},
  };
  for (const auto& c : cases) {
    // Starting dawn at -1 shows that every call writes it, even when there is no glow.
    int dawn = -1;
    EXPECT_EQ(kess_sky_daylight(c.minute, c.peak), c.daylight) << c.minute;
    EXPECT_EQ(kess_sky_glow(c.minute, &dawn), c.glow) << c.minute;
    EXPECT_EQ(dawn, c.dawn) << c.minute;
  }
}

// Label texts are 6 pixels a character and 12 high.
void six_wide(const char* text, int* w, int* h, void*) {
  *w = 6 * static_cast<int>(std::string(text).size());
  *h = 12;
}

// At 1000 pixels the full labels are 63 characters: (1000 - 20 - 6 * 63) / 4 = 150.5, giving 150.
// At 600 pixels the short set has 51 characters: (600 - 20 - 6 * 51) / 4 = 68. With experience
// alone at 300 pixels, the bar is two thirds of the width: 200.
TEST(StatusLayout, LabelSetsShrinkWithTheWidth) {
  struct {
    int W, H, hp, exp, enemy;
    kess_status_layout want;
  } cases[] = {
      // Own gauges and experience, full labels: (1000 - 20 - 6 * (16 + 18 + 18 + 11)) / 4.
      {1000, 40, 1, 1, 0, {0, 14, 10, 256, 514, 20, 150, 10, 772, 10, 14}},
      // Narrower: short labels (set 1: 14 + 14 + 14 + 9 characters).
      {600, 40, 1, 1, 0, {1, 14, 10, 162, 314, 20, 68, 10, 466, 10, 14}},
      // 100 wide ends without labels and with 15-pixel gauges.
      {100, 40, 1, 1, 0, {3, 14, 10, 35, 60, 20, 15, 10, 85, 10, 14}},
      // Own and enemy gauges: two rows, three labels.
      {1000, 40, 1, 0, 1, {0, 24, 10, 328, 658, 10, 222, 25, 658, 5, 4}},
      // Experience alone: two thirds of the width.
      {300, 40, 0, 1, 0, {0, 14, 0, 0, 0, 20, 200, 10, 10, 10, 14}},
  };
  for (const auto& c : cases) {
    kess_status_layout l;
    // Text measuring is injected through six_wide, so the layout runs without a display. six_wide
    // ignores its void* argument, so nullptr is passed for it.
    kess_compute_status_layout(&l, c.W, c.H, c.hp, c.exp, c.enemy, six_wide, nullptr);
    const int got[] = {l.label_set, l.label_y, l.hp_x, l.mana_x, l.move_x, l.bar_height,
                       l.bar_width, l.bar_y, l.exp_x, l.top_y, l.top_label_y};
    const kess_status_layout& w = c.want;
    const int want[] = {w.label_set, w.label_y, w.hp_x, w.mana_x, w.move_x, w.bar_height,
                        w.bar_width, w.bar_y, w.exp_x, w.top_y, w.top_label_y};
    // The fields are compared in the same order as the initialisers in the cases.
    for (int i = 0; i < 11; i++) EXPECT_EQ(got[i], want[i]) << c.W << " field " << i;
  }
}

// The fill is W * percent / 100, truncated and kept within 0..W. So 101 * 50 / 100 = 50.5 gives
// 50, a huge percent gives W, and NaN gives 0.
TEST(ProgressFill, TruncatedAndClamped) {
  struct {
    int W;
    double percent;
    int fill;
  } cases[] = {{101, 50, 50}, {100, -10, 0}, {100, 150, 100}, {100, 0, 0}, {100, 100, 100}, {7, 1e300, 7}, {100, std::nan(""), 0}};
  for (const auto& c : cases) EXPECT_EQ(kess_progress_fill(c.W, c.percent), c.fill) << c.percent;
}

}  // namespace
