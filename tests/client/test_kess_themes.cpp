// Colour themes: the code table, a few fixed colours and the independence of
// the button and background themes.
#include "kess_themes.h"

#include <gtest/gtest.h>

#include "character_config.h"
#include "tconfig.h"

namespace {

// Each test starts from an empty store holding one default record made current, so reset_theme and
// the switch functions read their codes from record.
class Themes : public ::testing::Test {
 protected:
  // initialize_themes runs before any test compares current_button_theme with the table pointers,
  // and the record is made current so the theme getters read its codes rather than answering 0.
  void SetUp() override {
    TConfig::reset_store();
    initialize_themes();
    record = TConfig::add(character_config());
    TConfig::Instance()->current_char_cfg = record;
  }
  // Clearing the store again keeps this fixture's record from staying current in later tests.
  void TearDown() override { TConfig::reset_store(); }
  character_config* record = nullptr;
};

// Codes 0, 1, 2 and 40 to 90 in steps of ten each pick one pair of tables, while 7 and -1 match
// none and give the blue pair, the same as code 1.
TEST_F(Themes, CodesSelectTheirThemesAndUnknownCodesMeanBlue) {
  struct row {
    int code;
    kess_color* button;
    kess_color* background;
  } rows[] = {
      {0, button_theme_yellow, background_theme_yellow}, {1, button_theme_blue, background_theme_blue},
      {2, button_theme_red, background_theme_red},       {40, button_theme_brown, background_theme_brown},
      {50, button_theme_ygreen, background_theme_ygreen}, {60, button_theme_green, background_theme_green},
      {70, button_theme_cyan, background_theme_cyan},    {80, button_theme_purple, background_theme_purple},
      {90, button_theme_grey, background_theme_grey},    {7, button_theme_blue, background_theme_blue},
      {-1, button_theme_blue, background_theme_blue},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    record->current_theme = r.code;
    record->current_background_theme = r.code;
    reset_theme();
    // Pointers are compared, so each case checks which table is in use, not merely equal colours.
    EXPECT_EQ(current_button_theme, r.button);
    EXPECT_EQ(current_background_theme, r.background);
  }
}

TEST_F(Themes, ColoursOfTheTables) {
  EXPECT_EQ(button_theme_red[2], kess_color(255, 192, 0));
  EXPECT_EQ(button_theme_cyan[17], kess_color(0, 192, 255));
  EXPECT_EQ(button_theme_grey[15], kess_color(32, 32, 32));
  EXPECT_EQ(button_theme_brown[25], kess_color(96, 96, 96));
  EXPECT_EQ(background_theme_brown[2], kess_color(32, 16, 8));
  EXPECT_EQ(background_theme_blue[0], kess_color(0, 0, 96));
  // Blue is the one theme whose text slots are yellow.
  for (int slot : {4, 7, 10, 13, 19, 22}) {
    EXPECT_EQ(button_theme_blue[slot], kess_color(255, 255, 0));
    EXPECT_EQ(button_theme_green[slot], kess_color(255, 255, 255));
  }
}

TEST_F(Themes, ButtonAndBackgroundSwitchIndependently) {
  record->current_theme = 90;
  record->current_background_theme = 2;
  reset_theme();
  // Only the background code changes after reset_theme, and switch_background_theme must leave the
  // grey button table in place.
  record->current_background_theme = 60;
  switch_background_theme();
  EXPECT_EQ(current_button_theme, button_theme_grey);
  EXPECT_EQ(current_background_theme, background_theme_green);
  // In the same way, switch_button_theme picks up code 0 while the green background chosen above
  // stays.
  record->current_theme = 0;
  switch_button_theme();
  EXPECT_EQ(current_button_theme, button_theme_yellow);
  EXPECT_EQ(current_background_theme, background_theme_green);
}

TEST_F(Themes, WithoutSettingsTheYellowThemesAreUsed) {
  TConfig::Instance()->current_char_cfg = nullptr;  // the getters answer 0
  reset_theme();
  EXPECT_EQ(current_button_theme, button_theme_yellow);
  EXPECT_EQ(current_background_theme, background_theme_yellow);
}

}  // namespace
