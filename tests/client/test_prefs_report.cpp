// The preference report line built from the current character's settings.
#include "prefs_report.h"

#include <gtest/gtest.h>

#include <string>

#include "buffer.h"
#include "character_config.h"
#include "tconfig.h"

namespace {

class PrefsReport : public ::testing::Test {
 protected:
  void SetUp() override {
    TConfig::reset_store();
    r = TConfig::add(character_config());
    TConfig::Instance()->current_char_cfg = r;
  }
  void TearDown() override { TConfig::reset_store(); }
  // Runs the report into a fresh Buffer on each call, so an earlier line never carries into the
  // next check.
  std::string line() {
    Buffer out;
    kess_prefs_report(&out);
    return out.get_text();
  }
  // Every on/off setting off, group off, embedded layout, default colours.
  void all_off() {
    TConfig::Instance()->system_audio_enable = 0;
    // The pointer-to-member loop zeroes each listed int field of the current record in one pass.
    for (int character_config::*f :
         {&character_config::cmd_separator, &character_config::direction_button_enable,
          &character_config::hint_button_enable, &character_config::fkey_button_display,
          &character_config::status_bar, &character_config::sky_bar, &character_config::exp_display,
          &character_config::hpbar_enable, &character_config::enemy_hpbar_enable, &character_config::popup_display,
          &character_config::group_status_display, &character_config::current_layout,
          &character_config::automap_display, &character_config::automap_docked,
          &character_config::channel_window_enable, &character_config::channel_window_dupe,
          &character_config::colorflash_enable, &character_config::font_colors_setting})
      r->*f = 0;
    // The voting reminder digit comes from a global rather than the record, so it is cleared
    // separately.
    global_voting_reminder_enable = 0;
  }
  character_config* r = nullptr;
};

TEST_F(PrefsReport, LinesForSettings) {
  all_off();
  r->current_theme = 1;
  r->current_background_theme = 2;
  r->theme_bg_setting = 3;
  // With everything zero, the 20 digits are all 0, and each theme number is then padded to three
  // columns: 1 becomes "  1".
  EXPECT_EQ(line(), "tqlstatus " + std::string(20, '0') + "  1  2  3");

  r->current_theme = 40;
  r->font_colors_setting = 7;  // outside 0..3
  r->group_status_display = 2;
  r->current_layout = 1;
  r->hpbar_enable = 5;  // any non-zero value is on
  TConfig::Instance()->system_audio_enable = 1;
  global_voting_reminder_enable = 1;
  // Traced: audio gives the leading 1, hpbar 5 shows as 1, group 2 and layout 1 show as 2 and 1,
  // font colours 7 shows as 9, voting is the last 1, and theme 40 fills " 40".
  EXPECT_EQ(line(), "tqlstatus 10000000100210000091 40  2  3");

  r->group_status_display = 3;
  r->current_layout = 3;
  r->font_colors_setting = 2;
  // substr(10, 20) skips "tqlstatus ". With group and layout both 3, their digits read 0, and font
  // colours 2 shows as 2.
  EXPECT_EQ(line().substr(10, 20), "10000000100000000021");
}

TEST_F(PrefsReport, WithoutACharacterOnlyTheStoreAndVotingDigitsShow) {
  TConfig::Instance()->current_char_cfg = nullptr;
  TConfig::Instance()->system_audio_enable = 1;
  global_voting_reminder_enable = 1;
  EXPECT_EQ(line(), "tqlstatus 1" + std::string(18, '0') + "1  0  0  0");
}

}  // namespace
