// The direction, hint and function-key button groups: their tag readers and
// layouts as tables, and the groups on a real window.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include <cstring>
#include <string>

#include "bitmap_pixel.h"
#include "gui_test.h"
#include "kess_direction_buttons.h"
#include "kess_fkey_manager.h"
#include "kess_font.h"
#include "kess_hint_buttons.h"
#include "log_capture.h"
#include "numbered_button_theme.h"

namespace {

using kess_test::pixel;

// ------------------------------------------------------------ plain tables

TEST(DirectionLayout, CompassFillsNinetySevenByOneThirty) {
  // A 3 by 3 grid of 31-pixel squares on a 33-pixel pitch starts 33 below y, above it a row of two
  // 48-wide buttons with Down at x and Up at x + 49; three squares plus two 2-pixel gaps make the
  // width 97, and the bottom row at y + 99 plus 31 makes the height 130.
  kess_rect r[11];
  kess_direction_layout(10, 20, r);
  const kess_rect expected[11] = {
      {10, 53, 31, 31},  {43, 53, 31, 31},  {76, 53, 31, 31},   // NW N NE
      {10, 86, 31, 31},  {43, 86, 31, 31},  {76, 86, 31, 31},   // W Out E
      {10, 119, 31, 31}, {43, 119, 31, 31}, {76, 119, 31, 31},  // SW S SE
      {59, 20, 48, 31},  {10, 20, 48, 31},                      // Up Down
  };
  int right = 0, bottom = 0;
  for (int i = 0; i < 11; i++) {
    EXPECT_EQ(r[i], expected[i]) << i;
    right = std::max(right, r[i].x + r[i].width);
    bottom = std::max(bottom, r[i].y + r[i].height);
  }
  EXPECT_EQ(right, 10 + 97);
  EXPECT_EQ(bottom, 20 + 130);
}

TEST(HintTags, NumberLabelAndCommand) {
  const std::string long_command(500, 'c');
  const std::string long_data = "L\n" + long_command;
  struct {
    const char* tag;
    const char* data;
    kess_hint_tag::kind_t kind;
    int number;
    const char* label;
    std::string command;
  } cases[] = {
      {"b3", "Look\nlook", kess_hint_tag::button, 3, "Look", "look"},
      {"b12", "Say\nsay hello\nthere", kess_hint_tag::button, 12, "Say", "say hello\nthere"},
      {"b12x", "A\na", kess_hint_tag::button, 12, "A", "a"},
      {"b2", "Stop", kess_hint_tag::button, 2, "Stop", ""},
      {"b1", nullptr, kess_hint_tag::button, 1, "", ""},
      {"b1", "\n//quit", kess_hint_tag::button, 1, "", "//quit"},
      {"b4", long_data.c_str(), kess_hint_tag::button, 4, "L", long_command.substr(0, 400)},
      {"b3t", "Look\nlook", kess_hint_tag::ignored, 3, "", ""},
      {"b13", "X\nx", kess_hint_tag::bogus, 13, "", ""},
      {"b0", "X\nx", kess_hint_tag::bogus, 0, "", ""},
      {"b99999999999999999999", "X\nx", kess_hint_tag::bogus, 2147483647, "", ""},
  };
  // Tags are 'b' plus a number: 1 to 12 are buttons, while 0, 13 and a number past int range
  // (clamped to 2147483647) are bogus; a trailing 't' makes the tag ignored, a trailing 'x' does
  // not. The label is the first line, the command everything after the first newline, newlines
  // kept, cut to 400; null data gives both empty.
  for (const auto& c : cases) {
    const kess_hint_tag t = kess_parse_hint_tag(c.tag, c.data);
    EXPECT_EQ(t.kind, c.kind) << c.tag;
    EXPECT_EQ(t.number, c.number) << c.tag;
    EXPECT_STREQ(t.label, c.label) << c.tag;
    EXPECT_EQ(t.command, c.command) << c.tag;
  }
}

TEST(HintLayout, EachRunStartsBelowAGap) {
  struct {
    int present[12];
    int y[12];  // -1: no place
  } cases[] = {
      {{1, 1, 0, 1}, {16, 49, -1, 98, -1, -1, -1, -1, -1, -1, -1, -1}},
      {{0, 0, 1}, {-1, -1, 16, -1, -1, -1, -1, -1, -1, -1, -1, -1}},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, {16, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 65}},
  };
  // Buttons are 97 by 26 at x; the first shown sits 16 below y and each next one 33 below the
  // previous, plus 16 when any absent slots come between, so slots 0, 1 and 3 land at 16, 49 and
  // 98, and slots 0 and 11 at 16 and 65.
  for (const auto& c : cases) {
    kess_rect r[12];
    kess_hint_layout(c.present, 5, 100, r);
    for (int i = 0; i < 12; i++) {
      if (c.y[i] < 0) {
        EXPECT_EQ(r[i].width, 0) << i;
        continue;
      }
      EXPECT_EQ(r[i], (kess_rect{5, 100 + c.y[i], 97, 26})) << i;
    }
  }
}

// A button on which `limit` characters fit.
int fit_limit(const char* text, void* limit) {
  return std::min(static_cast<int>(std::strlen(text)), *static_cast<int*>(limit));
}

TEST(FkeyLabels, BreakIntoTwoLines) {
  struct {
    const char* label;
    int fit;
    const char* line1;
    const char* line2;
  } cases[] = {
      {"Cast fireball on the target", 12, "Cast", "fireball on"},
      {"Abracadabrations", 10, "Abracadabr", ""},
      {"Heal", 12, "Heal", ""},
      {"Heal self", 12, "Heal self", ""},
      {"Heal   me now", 8, "Heal", "me now"},
      {"Cure\tlight wounds", 8, "Cure", "light"},
      {"Verylongword rest", 5, "Veryl", "rest"},
      {"", 12, "", ""},
  };
  for (const auto& c : cases) {
    char line1[256], line2[256];
    int limit = c.fit;
    kess_fkey_break_label(c.label, fit_limit, &limit, line1, line2);
    EXPECT_STREQ(line1, c.line1) << c.label;
    EXPECT_STREQ(line2, c.line2) << c.label;
  }
  // Line 2 never takes more than 98 characters.
  const std::string many = "a " + std::string(300, 'b');
  char line1[256], line2[256];
  int limit = 254;
  kess_fkey_break_label(many.c_str(), fit_limit, &limit, line1, line2);
  EXPECT_STREQ(line1, "a");
  EXPECT_EQ(std::strlen(line2), 98u);
}

TEST(FkeyTags, NumberAndLabel) {
  struct {
    const char* tag;
    const char* data;
    kess_fkey_tag::kind_t kind;
    int number;
    const char* label;
  } cases[] = {
      {"bf2", "Cast fireball on the target", kess_fkey_tag::button, 2, "Cast fireball on the target"},
      {"bf8", "\n\nSecond\nthird", kess_fkey_tag::button, 8, "Second"},
      {"bf1", "", kess_fkey_tag::button, 1, ""},
      {"bf1", nullptr, kess_fkey_tag::button, 1, ""},
      {"bf9", "x", kess_fkey_tag::ignored, 9, ""},
      {"bf12", "x", kess_fkey_tag::ignored, 12, ""},
      {"bf13", "x", kess_fkey_tag::bogus, 13, ""},
      {"bf0", "x", kess_fkey_tag::bogus, 0, ""},
  };
  // Tags are 'bf' plus a number: 1 to 8 are buttons, 9 to 12 ignored, 0 or 13 bogus. The label is
  // the first non-empty line, so leading newlines are skipped; null data gives an empty label.
  for (const auto& c : cases) {
    const kess_fkey_tag t = kess_parse_fkey_tag(c.tag, c.data);
    EXPECT_EQ(t.kind, c.kind) << c.tag;
    EXPECT_EQ(t.number, c.number) << c.tag;
    EXPECT_STREQ(t.label, c.label) << c.tag;
  }
}

TEST(FkeyLayout, SquaresThreePixelsApart) {
  kess_rect r[8];
  // Eight squares of side height - 5 at x + 3 + (side + 3) * i, y + 3, so height 30 gives 25 on a
  // 28 pitch; height 2 holds the side at 1, putting square 1 at 3 + 4 = 7.
  kess_fkey_layout(100, 50, 30, r);
  for (int i = 0; i < 8; i++) EXPECT_EQ(r[i], (kess_rect{103 + 28 * i, 53, 25, 25})) << i;
  kess_fkey_layout(0, 0, 2, r);
  EXPECT_EQ(r[1], (kess_rect{7, 3, 1, 1}));
}

// --------------------------------------------------------- groups on a window

class ButtonGroups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!global_button_large_font) kess_create_shared_fonts();
    frame = new wxFrame(nullptr, wxID_ANY, "button groups", wxDefaultPosition, wxSize(400, 600));
    frame->Show();
  }
  void TearDown() override {
    frame->Destroy();
    kess_test::pump_events(10);
  }
  kess_color face(kess_image_button* b) {
    kess_bitmap shown(b->GetSize().GetWidth(), b->GetSize().GetHeight());
    b->repaint_dc(shown);
    // Painting the button into an offscreen bitmap of its size and reading 4 rows down in the
    // middle identifies the theme slot on its face.
    return pixel(shown, b->GetSize().GetWidth() / 2, 4);
  }
  numbered_button_theme theme;
  wxFrame* frame = nullptr;
};

TEST_F(ButtonGroups, ExitMaskHighlightsTheRoomsExits) {
  kess_direction_buttons compass(frame, wxID_ANY);
  compass.initial_setup();
  compass.SetSize(0, 0, 97, 130);
  for (kess_command_button* b : compass.buttons) EXPECT_EQ(b->button_state, 2);
  compass.enable();
  struct {
    int mask;
    const char* lit;  // one letter per button NW N NE W Out E SW S SE Up Down
  } cases[] = {{5, "01001100000"}, {768, "00001000011"}, {0, "00001000000"}, {-1, "11111111111"}};
  // Out is lit for every mask, even 0; 5 (bits 0 and 2) also lights N and E, 768 (bits 8 and 9) Up
  // and Down, and -1 all eleven; lit shows slot 3, unlit slot 9.
  for (const auto& c : cases) {
    compass.enable(c.mask);
    for (int i = 0; i < 11; i++) {
      EXPECT_EQ(compass.buttons[i]->highlighted, c.lit[i] - '0') << c.mask << " button " << i;
      EXPECT_EQ(face(compass.buttons[i]), theme.slot[c.lit[i] == '1' ? 3 : 9]) << c.mask << " button " << i;
    }
  }
  EXPECT_STREQ(compass.buttons[1]->command, "north");
  // Up sits 49 right of the group's origin, as kess_direction_layout places it.
  EXPECT_EQ(compass.buttons[9]->GetPosition(), wxPoint(49, 0));
}

TEST_F(ButtonGroups, HintColumnFollowsTheTags) {
  kess_test::log_capture log(2);
  kess_hint_buttons hints(frame, wxID_ANY);
  hints.SetSize(10, 20, 97, 500);
  hints.Show(1);
  hints.setup_button("b3", "Look\nlook");
  EXPECT_STREQ(hints.buttons[2]->label, "Look");
  EXPECT_STREQ(hints.buttons[2]->command, "look");
  EXPECT_EQ(hints.buttons[2]->origin, kess_command_button::origin_server);
  EXPECT_TRUE(hints.buttons[2]->IsShown());
  // Tag b3 fills slot 2; as the only shown button it takes the first place, 16 below the panel's y
  // of 20.
  EXPECT_EQ(hints.buttons[2]->GetPosition(), wxPoint(10, 36));
  EXPECT_FALSE(hints.buttons[0]->IsShown());

  hints.setup_button("b3t", "Other\nother");
  hints.setup_button("b13", "X\nx");
  EXPECT_STREQ(hints.buttons[2]->command, "look");
  // Neither b3t nor b13 touches button 3's command, and b13 is logged as bogus.
  EXPECT_TRUE(log.has("Warning in kess_hint_buttons::setup_button(), requested button number 13 is bogus.  Ignoring."));

  hints.setup_button("b2", "Stop\nstop");
  EXPECT_EQ(hints.buttons[1]->GetPosition(), wxPoint(10, 36));
  EXPECT_EQ(hints.buttons[2]->GetPosition(), wxPoint(10, 69));
  // Data without a newline gives an empty command, and that button is disabled and hidden.
  hints.setup_button("b2", "Stop");
  EXPECT_EQ(hints.buttons[1]->button_state, 2);
  EXPECT_FALSE(hints.buttons[1]->IsShown());

  // Emptied while hidden: the buttons change, nothing moves.
  hints.Show(0);
  // While hidden, clear disables the buttons but no layout is redone, so button 2 keeps its place.
  hints.clear();
  EXPECT_EQ(hints.buttons[2]->button_state, 2);
  EXPECT_EQ(hints.buttons[2]->GetPosition(), wxPoint(10, 36));

  hints.disable_cmd_buttons();
  hints.enable_disconnected_buttons();
  hints.Show(1);
  EXPECT_STREQ(hints.buttons[0]->label, "Connect");
  EXPECT_EQ(hints.buttons[0]->origin, kess_command_button::origin_client);
  EXPECT_STREQ(hints.buttons[11]->command, "quit");
  EXPECT_EQ(hints.buttons[0]->GetPosition(), wxPoint(10, 36));
  // Connect and quit are the only buttons shown: 36, then 33 plus the 16-pixel gap gives 85.
  EXPECT_EQ(hints.buttons[11]->GetPosition(), wxPoint(10, 85));
  for (int i = 1; i < 11; i++) EXPECT_FALSE(hints.buttons[i]->IsShown()) << i;
}

TEST_F(ButtonGroups, FunctionKeysLabelsAndRow) {
  kess_test::log_capture log(2);
  kess_fkey_manager keys(frame, wxID_ANY);
  keys.SetSize(0, 0, keys.calc_min_xsize(30), 30);
  // Height 30 needs 230, room for the eighth square ending at 3 + 7 * 28 + 25 = 224.
  EXPECT_EQ(keys.calc_min_xsize(30), 230);
  EXPECT_EQ(keys.buttons[1]->GetPosition(), wxPoint(31, 3));
  EXPECT_EQ(keys.buttons[7]->GetSize(), wxSize(25, 25));
  EXPECT_STREQ(keys.buttons[7]->command, "f08");
  EXPECT_STREQ(keys.buttons[7]->legend, "F8");
  EXPECT_EQ(keys.buttons[0]->GetId(), 1);

  keys.setup_button("bf1", "Go");
  EXPECT_EQ(keys.buttons[0]->active, 1);
  EXPECT_STREQ(keys.buttons[0]->line1, "Go");
  EXPECT_EQ(face(keys.buttons[0]), theme.slot[3]);
  keys.enable_buttons(false);
  EXPECT_EQ(face(keys.buttons[0]), theme.slot[24]);
  keys.enable_buttons(true);
  // An empty label deactivates the key and clears its first line, while the default command f01
  // stays.
  keys.setup_button("bf1", "");
  EXPECT_EQ(keys.buttons[0]->active, 0);
  EXPECT_STREQ(keys.buttons[0]->line1, "");
  EXPECT_STREQ(keys.buttons[0]->command, "f01");

  const std::string before = log.text();
  keys.setup_button("bf9", "x");
  // Ignored numbers 9 to 12 leave the log unchanged; only a bogus number writes a warning.
  EXPECT_EQ(log.text(), before);
  keys.setup_button("bf13", "x");
  EXPECT_TRUE(log.has("Warning in kess_fkey_manager::setup_button(), requested button number 13 is bogus.  Ignoring."));
}

}  // namespace
