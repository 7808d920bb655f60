// The preference accessors on the real main frame: stored values, menu
// ticks, the preference report flag, panels, themes, fonts and the popup
// placements.
#include <gtest/gtest.h>

#include <wx/menu.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "character_config.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_ansi_palette.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "kess_string.h"
#include "kess_themes.h"
#include "kess_xml.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

class Prefs : public ::testing::Test {
 protected:
  // The record is made current before the frame opens, and the events are pumped before
  // prefs_dirty is cleared, so report marks raised while the frame starts up never count toward a
  // test's expectations.
  void SetUp() override {
    record = kess_test::use_new_character_record();
    frame = kess_test::open_test_frame(1);
    kess_test::pump_events(30);
    frame->prefs_dirty = 0;
  }
  // Undoes SetUp in reverse order: the frame closes first, then the shared store is reset, so the
  // next test starts from a fresh record and frame.
  void TearDown() override {
    kess_test::close_test_frame(frame);
    TConfig::reset_store();
  }
  bool checked(int id) { return frame->menu_bar->IsChecked(id); }
  // The current record as its settings file holds it.
  std::string saved_record() {
    // Serializes the current record into a growable memory buffer; if the stream cannot open, the
    // caller gets an empty string and every element search fails.
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (!out) return "";
    {
      // The writer lives in its own block so its destructor runs before fclose; open_memstream
      // sets text and size to the final buffer only on flush or close.
      kess_xml_file_writer writer(out);
      record->save_config_xml(writer);
    }
    std::fclose(out);
    std::string saved(text, size);
    std::free(text);
    return saved;
  }
  void check(int id, bool on) { frame->menu_bar->Check(id, on); }

  kess_test::temp_home home;
  character_config* record = nullptr;
  kess_mw* frame = nullptr;
};

// Each value differs from the record's default, and each reaches the
// character's settings file under its element: a setter that stored nothing
// fails, also where no menu item shows the value.
TEST_F(Prefs, SettersStoreTickAndMarkTheReport) {
  // Each row pairs a setter with its getter and a value; item is the menu id that should tick (0
  // for none), dirty says whether the setter must raise the preference report flag, and element is
  // the XML name the value must be saved under.
  struct row {
    const char* what;
    void (*set)(int);
    int (*get)();
    int value;
    int item;  // 0: none
    bool dirty;
    const char* element;
  } rows[] = {
      {"keypad walking", TConfig::SetKeypadWalking, TConfig::GetKeypadWalking, 0, 29, false, "keypad_walking"},
      {"url hotlinking", TConfig::SetUrlHotlinking, TConfig::GetUrlHotlinking, 0, 32, false, "url_hotlinking"},
      {"compact mode", TConfig::SetCompactMode, TConfig::GetCompactMode, 1, 33, false, "compact_mode"},
      {"pushthrough", TConfig::SetCommandPushthrough, TConfig::GetCommandPushthrough, 1, 26, false, "cmd_pushthrough"},
      {"local echo", TConfig::SetLocalEcho, TConfig::GetLocalEcho, 0, 28, false, "local_echo"},
      {"separator", TConfig::SetCommandSeparator, TConfig::GetCommandSeparator, 0, 27, true, "cmd_separator"},
      {"tooltips", TConfig::SetButtonTooltips, TConfig::GetButtonTooltips, 1, 0, false, "button_tooltips"},
      {"direction buttons", TConfig::SetDirectionButton, TConfig::GetDirectionButton, 1, 12, true,
       "direction_button_enable"},
      {"hint buttons", TConfig::SetHintButton, TConfig::GetHintButton, 0, 11, true, "hint_button_enable"},
      {"fkey buttons", TConfig::SetFkeyButton, TConfig::GetFkeyButton, 1, 13, true, "fkey_button_display"},
      {"sky bar", TConfig::SetSkyBar, TConfig::GetSkyBar, 0, 15, true, "sky_bar"},
      {"exp display", TConfig::SetExpDisplay, TConfig::GetExpDisplay, 0, 17, true, "exp_display"},
      {"hp bar", TConfig::SetHpbarEnable, TConfig::GetHpbarEnable, 0, 16, true, "hpbar_enable"},
      {"enemy hp bar", TConfig::SetEnemyHpbarEnable, TConfig::GetEnemyHpbarEnable, 0, 18, true, "enemy_hpbar_enable"},
      {"popup buttons", TConfig::SetPopupDisplay, TConfig::GetPopupDisplay, 0, 10, true, "popup_display"},
      {"main scrollbar", TConfig::SetMwScrollbar, TConfig::GetMwScrollbar, 0, 30, false, "mw_scrollbar_enable"},
      {"locking scrollback", TConfig::SetLockingScrollback, TConfig::GetLockingScrollback, 1, 31, false,
       "locking_scrollback_enable"},
      {"inverted bars", TConfig::SetGroupStatusInvertedBars, TConfig::UseGroupStatusInvertedBars, 0, 22, false,
       "group_status_inverted_bars"},
      {"font colours", TConfig::SetFontColors, TConfig::GetFontColors, 2, 0, true, "font_colors_setting"},
      {"automap docked", TConfig::SetAutomapDocked, TConfig::GetAutomapDocked, 0, 0, true, "automap_docked"},
      {"automap enable", TConfig::SetAutomapEnable, TConfig::GetAutomapEnable, 0, 0, true, "automap_display"},
      {"automap size", TConfig::SetAutomapSize, TConfig::GetAutomapSize, 400, 0, false, "automap_size"},
      {"input height", TConfig::SetInputHeight, TConfig::GetInputHeight, 3, 0, false, "input_height"},
      {"channel height", TConfig::SetChannelHeight, TConfig::GetChannelHeight, 77, 0, false, "channel_window_height"},
      {"channel dupe", TConfig::SetChannelDupe, TConfig::GetChannelDupe, 0, 0, true, "channel_window_dupe"},
      {"colour flash", TConfig::SetColorFlash, TConfig::GetColorFlash, 0, 25, true, "colorflash_enable"},
      {"channel window", TConfig::SetChannelWindow, TConfig::GetChannelWindow, 1, 0, true, "channel_window_enable"},
  };
  // For each row, the menu item is first ticked the opposite way from the outcome (ticked when the
  // value is 0), so a setter that skips the tick fails; for compact mode, item 33 is unticked and
  // must be ticked after SetCompactMode(1).
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ASSERT_NE(r.get(), r.value) << "the row must change the value";
    if (r.item) check(r.item, r.value == 0);
    frame->prefs_dirty = 0;
    r.set(r.value);
    EXPECT_EQ(r.get(), r.value);
    if (r.item) {
      EXPECT_EQ(checked(r.item), r.value != 0);
    }
    // The flag is cleared before each setter, so it counts only that setter's own mark; rows such
    // as keypad walking must leave it at 0.
    EXPECT_EQ(frame->prefs_dirty, r.dirty ? 1 : 0);
  }
  // Serialized once after all the setters; each value must appear as a whole element, e.g. the
  // automap size row needs "<automap_size>400</automap_size>" in the text.
  const std::string saved = saved_record();
  for (const row& r : rows) {
    const std::string element = std::string("<") + r.element + ">" + std::to_string(r.value) + "</" + r.element + ">";
    EXPECT_NE(saved.find(element), std::string::npos) << r.what << ": " << element << "\n" << saved;
  }
  // Without a current record the getters answer 0 and the setters do nothing.
  TConfig::Instance()->current_char_cfg = nullptr;
  frame->prefs_dirty = 0;
  TConfig::SetHintButton(1);
  EXPECT_EQ(TConfig::GetHintButton(), 0);
  EXPECT_EQ(frame->prefs_dirty, 0);
  // The font name is the one accessor shown answering a fixed string rather than 0 when no record
  // is current.
  EXPECT_STREQ(TConfig::GetFontName(), "junk");
  // The record is put back so TearDown and later calls see a current record again.
  TConfig::Instance()->current_char_cfg = record;
}

// The hint button setter compares against the stored value and does nothing when they are equal,
// so neither the untick nor the zero flag changes; the keypad setter ticks even when the value is
// already stored.
TEST_F(Prefs, ChangeTestsAndTheSettersWithout) {
  // A setter with a change test does nothing for the stored value.
  record->hint_button_enable = 1;
  check(11, false);
  TConfig::SetHintButton(1);
  EXPECT_FALSE(checked(11));
  EXPECT_EQ(frame->prefs_dirty, 0);
  // One without it still ticks.
  record->keypad_walking = 1;
  check(29, false);
  TConfig::SetKeypadWalking(1);
  EXPECT_TRUE(checked(29));
}

// The status bar setter stores the value, unticks item 14 and raises the flag at once, but shows
// or hides the panel only when login_state is 2.
TEST_F(Prefs, PanelsFollowOnlyWhileLoggedIn) {
  record->status_bar = 1;
  frame->status_bar->Show();
  TConfig::SetStatusBar(0);
  EXPECT_EQ(record->status_bar, 0);
  EXPECT_FALSE(checked(14));
  EXPECT_TRUE(frame->status_bar->IsShown());  // not logged in: left alone
  EXPECT_EQ(frame->prefs_dirty, 1);

  frame->login_state = 2;
  TConfig::SetStatusBar(1);
  EXPECT_TRUE(frame->status_bar->IsShown());
  TConfig::SetStatusBar(0);
  EXPECT_FALSE(frame->status_bar->IsShown());
  record->sky_bar = 0;
  TConfig::SetSkyBar(1);
  EXPECT_TRUE(frame->status_bar->sky_bar.IsShown());

  // All three bars are cleared first, so the enemy bar alone decides whether the status display
  // shows and hides again when it is switched off.
  record->hpbar_enable = record->exp_display = record->enemy_hpbar_enable = 0;
  TConfig::SetEnemyHpbarEnable(1);
  EXPECT_EQ(frame->status_display->show_enemy, 1);
  EXPECT_TRUE(frame->status_display->IsShown());
  TConfig::SetEnemyHpbarEnable(0);
  EXPECT_FALSE(frame->status_display->IsShown());
}

// Group status 1 ticks item 21 and 0 ticks item 19, hiding the group display; layout 0 and 1 tick
// items 7 and 8 and set the group display mode to 2 and 1.
TEST_F(Prefs, RadioGroupsAndThemes) {
  record->group_status_display = 0;
  TConfig::SetGroupStatus(1);
  EXPECT_TRUE(checked(21));
  TConfig::SetGroupStatus(0);
  EXPECT_TRUE(checked(19));
  EXPECT_FALSE(frame->group_display->IsShown());

  TConfig::SetLayout(0);
  EXPECT_TRUE(checked(7));
  EXPECT_EQ(frame->group_display->display_mode, 2);  // docked in the text area
  TConfig::SetLayout(1);
  EXPECT_TRUE(checked(8));
  EXPECT_EQ(frame->group_display->display_mode, 1);  // beside the text

  // Button theme code 40 ticks item 46 and selects the brown theme; code 17 is stored as given yet
  // selects the blue theme, with item 46 still ticked.
  TConfig::SetButtonTheme(40);
  EXPECT_TRUE(checked(46));
  EXPECT_EQ(current_button_theme, button_theme_brown);
  TConfig::SetButtonTheme(17);  // no item of its own, blue all the same
  EXPECT_EQ(record->current_theme, 17);
  EXPECT_TRUE(checked(46));
  EXPECT_EQ(current_button_theme, button_theme_blue);

  // Setting the background to code 60 ticks item 40 and selects the green background, without
  // touching the button theme chosen above.
  TConfig::SetBackgroundColor(60);
  EXPECT_TRUE(checked(40));
  EXPECT_EQ(current_background_theme, background_theme_green);
  EXPECT_EQ(current_button_theme, button_theme_blue);
  TConfig::SetBackgroundStyle(4);
  EXPECT_TRUE(checked(59));

  // RefreshThemes reads font_colors_setting from the record: 3 selects the gmud palette, ticks
  // item 63 and raises the flag, while 0 goes back to the default palette.
  record->font_colors_setting = 3;
  frame->prefs_dirty = 0;
  TConfig::RefreshThemes();
  EXPECT_EQ(ansi_palette, ansi_color_gmud);
  EXPECT_TRUE(checked(63));
  EXPECT_EQ(frame->prefs_dirty, 1);
  record->font_colors_setting = 0;
  TConfig::RefreshThemes();
  EXPECT_EQ(ansi_palette, ansi_color_default);
}

// The system audio value lives on the store, not on the record; setting the value it already holds
// raises no flag, and a change unticks item 34 and raises it.
TEST_F(Prefs, SystemAudioIsTheStoresOwn) {
  TConfig::Instance()->system_audio_enable = 1;
  TConfig::SetSystemAudio(1);
  EXPECT_EQ(frame->prefs_dirty, 0);
  TConfig::SetSystemAudio(0);
  EXPECT_EQ(TConfig::GetSystemAudio(), 0);
  EXPECT_FALSE(checked(34));
  EXPECT_EQ(frame->prefs_dirty, 1);
  // The getter still answers 0 when no record is current, although the value itself is kept on the
  // store.
  TConfig::Instance()->current_char_cfg = nullptr;
  EXPECT_EQ(TConfig::GetSystemAudio(), 0);
  TConfig::Instance()->current_char_cfg = record;
}

// UseDefaultPrefs must overwrite the changed fields with those of a default-built character_config
// and push them on to the menu ticks and the button theme, raising the flag once.
TEST_F(Prefs, DefaultsAndRefreshPushTheRecord) {
  record->cmd_pushthrough = 0;
  record->keypad_walking = 0;
  record->current_theme = 90;
  record->name = nullptr;
  TConfig::UseDefaultPrefs();
  const character_config defaults;
  EXPECT_EQ(record->cmd_pushthrough, defaults.cmd_pushthrough);
  EXPECT_EQ(record->current_theme, defaults.current_theme);
  EXPECT_EQ(checked(26), defaults.cmd_pushthrough != 0);
  EXPECT_EQ(checked(29), defaults.keypad_walking != 0);
  EXPECT_EQ(current_button_theme, button_theme_for_code(defaults.current_theme));
  EXPECT_EQ(frame->prefs_dirty, 1);

  // RefreshPrefs pushes values already in the record to the menu: automap display ticks item 69,
  // layout 1 ticks item 8, and a disabled scrollbar unticks item 30.
  record->automap_display = 1;
  record->current_layout = 1;
  record->mw_scrollbar_enable = 0;
  TConfig::RefreshPrefs();
  EXPECT_TRUE(checked(69));
  EXPECT_TRUE(checked(8));
  EXPECT_FALSE(checked(30));
}

TEST_F(Prefs, PopupPlacements) {
  // A name with no saved placement gets a fresh one at 48, 48 with width 0, carrying the asked
  // name.
  popup_data unknown = TConfig::GetPopupData("who");
  EXPECT_STREQ(unknown.name, "who");
  EXPECT_EQ(unknown.x, 48);
  EXPECT_EQ(unknown.y, 48);
  EXPECT_EQ(unknown.width, 0);

  popup_data p;
  std::snprintf(p.name, sizeof p.name, "%s", "who");
  p.x = 5;
  p.width = 300;
  // Saving the same name twice replaces the first entry: the list holds one entry with the second
  // save's x of 7 and text rows of 12, and the width of 300 carried over in p.
  TConfig::SavePopupData(p);
  p.x = 7;
  p.text_rows = 12;
  TConfig::SavePopupData(p);
  int entries = 0;
  for (const popup_data* e = record->popup_list; e; e = e->next) entries++;
  EXPECT_EQ(entries, 1);
  const popup_data got = TConfig::GetPopupData("who");
  EXPECT_EQ(got.x, 7);
  EXPECT_EQ(got.width, 300);
  EXPECT_EQ(got.text_rows, 12);

  // Names are cut to what a placement holds.
  const std::string long_name(300, 'w');
  const popup_data cut = TConfig::GetPopupData(long_name.c_str());
  // A 300-character name comes back as its first 99 characters.
  EXPECT_EQ(std::string(cut.name), long_name.substr(0, 99));
}

TEST_F(Prefs, ApplyFontTakesTheRecordsFontsOrOnlyTheirSizes) {
  ASSERT_NE(global_font, nullptr);
  const wxString face = global_font->wx_font().GetFaceName();
  record->font_size = 13;
  // The old string is freed before it is replaced; the cast matches the const char** that
  // kess_string_free takes.
  kess_string_free(const_cast<const char**>(&record->font));
  record->font = kess_string_dup("");  // the one description the toolkit refuses
  record->button_font_size = 9;
  // The face name stays unchanged because the font description is refused, but the sizes still
  // apply: 13 for the main font, 9 for the small button font, and 11 for the large button font
  // (the button size plus 2 in this case).
  TConfig::apply_font();
  EXPECT_EQ(global_font_size, 13);
  EXPECT_EQ(global_font->GetPointSize(), 13);
  EXPECT_EQ(global_font->wx_font().GetFaceName(), face);
  EXPECT_EQ(global_button_small_font->GetPointSize(), 9);
  EXPECT_EQ(global_button_large_font->GetPointSize(), 11);
  // Back to the start-up sizes for the tests that follow.
  record->font_size = 10;
  record->button_font_size = 7;
  TConfig::apply_font();
}

}  // namespace
