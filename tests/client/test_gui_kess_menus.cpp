// The real menu bar of the main frame: its items by id and kind, the first
// check marks from the settings, every Preferences, Themes and Maps item
// reaching its handler, the font and window size limits, and the server's
// "config" tag.
#include <gtest/gtest.h>

#include <wx/fontdlg.h>
#include <wx/menu.h>
#include <wx/testing.h>

#include <iterator>
#include <set>
#include <string>

#include "character_config.h"
#include "frame_ticks.h"
#include "gui_test.h"
#include "kess_ansi_palette.h"
#include "kess_embedded_window.h"
#include "kess_font.h"
#include "kess_hint_buttons.h"
#include "kess_mw.h"
#include "kess_status_display.h"
#include "kess_themes.h"
#include "log_capture.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

// The debug log goes to the capture file before anything opens it.
const kess_test::log_capture log_from_the_start(1);

// A check item, its setting and its getter.
struct check_item {
  // Id of the check item in the menu bar.
  int id;
  // Pointer to the record field behind the item, so a test can set the record directly before the
  // frame reads it.
  int character_config::*field;
  // Getter through TConfig, used to compare each mark with the live setting.
  int (*get)();
};
// Item 34, sound, is left out because its setting lives on the TConfig instance rather than in the
// character record.
const check_item check_items[] = {
    {10, &character_config::popup_display, TConfig::GetPopupDisplay},
    {11, &character_config::hint_button_enable, TConfig::GetHintButton},
    {12, &character_config::direction_button_enable, TConfig::GetDirectionButton},
    {13, &character_config::fkey_button_display, TConfig::GetFkeyButton},
    {14, &character_config::status_bar, TConfig::GetStatusBar},
    {15, &character_config::sky_bar, TConfig::GetSkyBar},
    {16, &character_config::hpbar_enable, TConfig::GetHpbarEnable},
    {17, &character_config::exp_display, TConfig::GetExpDisplay},
    {18, &character_config::enemy_hpbar_enable, TConfig::GetEnemyHpbarEnable},
    {22, &character_config::group_status_inverted_bars, TConfig::UseGroupStatusInvertedBars},
    {23, &character_config::channel_window_enable, TConfig::GetChannelWindow},
    {24, &character_config::channel_window_dupe, TConfig::GetChannelDupe},
    {25, &character_config::colorflash_enable, TConfig::GetColorFlash},
    {26, &character_config::cmd_pushthrough, TConfig::GetCommandPushthrough},
    {27, &character_config::cmd_separator, TConfig::GetCommandSeparator},
    {28, &character_config::local_echo, TConfig::GetLocalEcho},
    {29, &character_config::keypad_walking, TConfig::GetKeypadWalking},
    {30, &character_config::mw_scrollbar_enable, TConfig::GetMwScrollbar},
    {31, &character_config::locking_scrollback_enable, TConfig::GetLockingScrollback},
    {32, &character_config::url_hotlinking, TConfig::GetUrlHotlinking},
    {33, &character_config::compact_mode, TConfig::GetCompactMode},
    {69, &character_config::automap_display, TConfig::GetAutomapEnable},
    {70, &character_config::automap_docked, TConfig::GetAutomapDocked},
};

// Each test gets a fresh character record in a temporary home, with sound off so item 34 starts
// unchecked. The font size, the global font's point size and ansi_palette are process globals that
// tests change, so TearDown restores them.
class Menus : public ::testing::Test {
 protected:
  void SetUp() override {
    record = kess_test::use_new_character_record();
    TConfig::Instance()->system_audio_enable = 0;
    saved_font_size = global_font_size;
  }
  void TearDown() override {
    close_frame();
    if (global_font_size != saved_font_size) {
      global_font_size = saved_font_size;
      global_font->SetPointSize(saved_font_size);
    }
    ansi_palette = ansi_color_default;
    TConfig::reset_store();
  }
  void open_frame(wxSize size = wxSize(984, 728)) {
    frame = kess_test::open_test_frame(1, size);
    // Thirty pumped events let the first layout and menu setup finish before a test reads marks or
    // sizes.
    kess_test::pump_events(30);
  }
  void close_frame() {
    if (!frame) return;
    kess_test::close_test_frame(frame);
    frame = nullptr;
  }
  // Sends the same wxEVT_MENU a menu click would. ProcessWindowEvent returns true only when a
  // handler took the event, so an id with no handler fails the test.
  void choose(int id) {
    wxCommandEvent event(wxEVT_MENU, id);
    event.SetEventObject(frame);
    ASSERT_TRUE(frame->ProcessWindowEvent(event)) << "menu id " << id;
  }
  bool checked(int id) { return frame->menu_bar->IsChecked(id); }
  std::string shown() { return frame->main_display->text->get_all_text(); }

  kess_test::temp_home home;
  character_config* record = nullptr;
  kess_mw* frame = nullptr;
  int saved_font_size = 10;
};

// Walks ids 1 to 93 and expects an item of the right kind for each: check for the table ids and
// 34, radio for the listed ids and 36 to 59, normal otherwise.
TEST_F(Menus, EveryFixedIdHasOneItemOfItsKindWithoutAccelerator) {
  open_frame();
  const char* const titles[] = {"&File", "&Preferences", "&Themes", "&Popups", "&Maps", "Online &Info", "&Help"};
  ASSERT_EQ(frame->menu_bar->GetMenuCount(), 7u);
  for (size_t i = 0; i < 7; i++) EXPECT_EQ(frame->menu_bar->GetMenuLabel(i), titles[i]);

  std::set<int> checks, radios;
  for (const check_item& c : check_items) checks.insert(c.id);
  checks.insert(34);
  for (int id : {7, 8, 9, 19, 20, 21, 61, 62, 63, 64}) radios.insert(id);
  for (int id = 36; id <= 59; id++) radios.insert(id);
  for (int id = 1; id <= 93; id++) {
    SCOPED_TRACE(id);
    wxMenuItem* item = frame->menu_bar->FindItem(id);
    // Ids 5, 81 and 87 have handlers but no menu item, so FindItem returns null for them.
    if (id == 5 || id == 81 || id == 87) {  // handlers without an item
      EXPECT_EQ(item, nullptr);
      continue;
    }
    ASSERT_NE(item, nullptr);
    // For example, id 16 is in the check table and so is a check item, id 45 lies in 36 to 59 and
    // is a radio item, and id 6 is a normal item.
    const wxItemKind kind = checks.count(id) ? wxITEM_CHECK : radios.count(id) ? wxITEM_RADIO : wxITEM_NORMAL;
    EXPECT_EQ(item->GetKind(), kind);
    // wxWidgets reads text after a tab in a label as the accelerator, so no tab means no
    // accelerator.
    EXPECT_EQ(item->GetItemLabel().Find('\t'), wxNOT_FOUND);
    EXPECT_TRUE(item->GetHelp().empty());
  }
  // The maps page has two items, one in each of the two menus that name it.
  EXPECT_NE(frame->menu_bar->GetMenu(4)->FindItem(83), nullptr);
  // By the titles above, menu 4 is Maps and menu 5 is Online Info; item 83 appears in each.
  EXPECT_NE(frame->menu_bar->GetMenu(5)->FindItem(83), nullptr);

  wxMenu* popups = frame->popups_menu();
  // While not connected, the Popups menu holds only the disabled placeholder 110.
  ASSERT_EQ(popups, frame->menu_bar->GetMenu(3));
  ASSERT_EQ(popups->GetMenuItemCount(), 1u);
  EXPECT_EQ(popups->FindItemByPosition(0)->GetId(), 110);
  EXPECT_EQ(popups->FindItemByPosition(0)->GetItemLabelText(), "Not Connected");
  EXPECT_FALSE(frame->menu_bar->IsEnabled(110));
}

TEST_F(Menus, FirstMarksComeFromTheSettings) {
  // Values written to the record, followed by the radio items expected to be marked for them and
  // the palette array expected to be selected.
  struct radios {
    int layout, group, button, background, style, font_colors;
    int layout_item, group_item, button_item, background_item, style_item, font_item;
    const int* palette;
  };
  const radios cases[] = {
      {1, 2, 40, 90, 5, 2, 8, 20, 46, 44, 58, 62, ansi_color_zmud},
      {2, 1, 80, 0, 4, 1, 9, 21, 52, 38, 59, 64, ansi_color_bright},
      {0, 0, 1, 2, 3, 3, 7, 19, 51, 36, 57, 63, ansi_color_gmud},
  };
  // Pass k sets each check setting to bit k of its index in the table, so
  // any two items differ in one pass at least and every item is seen both
  // on and off.
  static_assert(std::size(check_items) <= 32, "five passes tell 32 items apart");
  // The cases cycle by pass % 3, so passes 3 and 4 reuse the first two cases.
  for (int pass = 0; pass < 5; pass++) {
    SCOPED_TRACE(pass);
    const radios& r = cases[pass % 3];
    int index = 0;
    // For example, the entry at index 5 (id 15) is on in passes 0 and 2, since 5 is binary 101,
    // and off in passes 1, 3 and 4. The table has 23 entries, so every item has its own on/off
    // pattern across the five passes.
    for (const check_item& c : check_items) record->*c.field = (index++ >> pass) & 1;
    record->current_layout = r.layout;
    record->group_status_display = r.group;
    record->current_theme = r.button;
    record->current_background_theme = r.background;
    record->theme_bg_setting = r.style;
    record->font_colors_setting = r.font_colors;
    // The frame is built only after the record is written, because marks are read when the frame
    // is constructed. Closing it at the end of the pass makes the next pass start fresh.
    open_frame();
    for (const check_item& c : check_items) EXPECT_EQ(checked(c.id), c.get() != 0) << "item " << c.id;
    // Item 34 stays unchecked because SetUp turned system audio off.
    EXPECT_FALSE(checked(34));
    for (int id : {r.layout_item, r.group_item, r.button_item, r.background_item, r.style_item, r.font_item})
      EXPECT_TRUE(checked(id)) << "item " << id;
    // The palette is compared by pointer: the font colour setting selects one of the palette
    // arrays itself.
    EXPECT_EQ(ansi_palette, r.palette);
    close_frame();
  }
}

TEST_F(Menus, EachCheckItemTogglesOnlyItsSettingAndItsMark) {
  open_frame();
  // The second round flips every setting back, so each item is checked going both on and off.
  for (int round = 0; round < 2; round++) {
    for (const check_item& c : check_items) {
      SCOPED_TRACE(c.id);
      // Every getter is snapshotted before the choice, so any side effect on another setting
      // shows.
      int before[sizeof check_items / sizeof check_items[0]];
      for (size_t i = 0; i < std::size(check_items); i++) before[i] = check_items[i].get();
      const int was = c.get();
      choose(c.id);
      EXPECT_EQ(c.get(), !was);
      for (size_t i = 0; i < std::size(check_items); i++) {
        const check_item& other = check_items[i];
        // Docking a map that is off switches it on.
        if (other.id != c.id && !(c.id == 70 && other.id == 69)) {
          EXPECT_EQ(other.get(), before[i]) << other.id;
        }
        // Every mark must follow its setting after each choice, including the side effect.
        EXPECT_EQ(checked(other.id), other.get() != 0) << "mark of " << other.id;
      }
    }
  }
  // Sound may not start on this machine; its mark follows what the setting became.
  choose(34);
  // The mark is compared with whatever setting resulted, not with a fixed value.
  EXPECT_EQ(checked(34), TConfig::GetSystemAudio() != 0);
  TConfig::SetSystemAudio(0);
}

TEST_F(Menus, RadioAndThemeItemsSetTheirValue) {
  open_frame();
  struct row {
    int id;
    int (*get)();
    int value;
  };
  // Ids 7 to 9 set layouts 0 to 2, 19 to 21 set group display 0 to 2, 45 to 53 set button themes,
  // and 36 to 44 set background colours. Ids 54 to 59 set styles 0 to 5, except that 58 gives 5
  // and 59 gives 4. Choosing one radio item must mark it.
  const row rows[] = {
      {8, TConfig::GetLayout, 1},          {9, TConfig::GetLayout, 2},          {7, TConfig::GetLayout, 0},
      {21, TConfig::GetGroupStatus, 1},    {20, TConfig::GetGroupStatus, 2},    {19, TConfig::GetGroupStatus, 0},
      {45, TConfig::GetButtonTheme, 2},    {46, TConfig::GetButtonTheme, 40},   {47, TConfig::GetButtonTheme, 0},
      {48, TConfig::GetButtonTheme, 50},   {49, TConfig::GetButtonTheme, 60},   {50, TConfig::GetButtonTheme, 70},
      {51, TConfig::GetButtonTheme, 1},    {52, TConfig::GetButtonTheme, 80},   {53, TConfig::GetButtonTheme, 90},
      {36, TConfig::GetBackgroundColor, 2},  {37, TConfig::GetBackgroundColor, 40}, {38, TConfig::GetBackgroundColor, 0},
      {39, TConfig::GetBackgroundColor, 50}, {40, TConfig::GetBackgroundColor, 60}, {41, TConfig::GetBackgroundColor, 70},
      {42, TConfig::GetBackgroundColor, 1},  {43, TConfig::GetBackgroundColor, 80}, {44, TConfig::GetBackgroundColor, 90},
      {54, TConfig::GetBackgroundStyle, 0}, {55, TConfig::GetBackgroundStyle, 1}, {56, TConfig::GetBackgroundStyle, 2},
      {57, TConfig::GetBackgroundStyle, 3}, {58, TConfig::GetBackgroundStyle, 5}, {59, TConfig::GetBackgroundStyle, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.id);
    choose(r.id);
    EXPECT_EQ(r.get(), r.value);
    EXPECT_TRUE(checked(r.id));
  }
  // The table's last background colour row is id 44 with value 90; after it, the global background
  // theme points at the grey theme.
  EXPECT_EQ(current_background_theme, background_theme_grey);

  // Default Color/Background: blue buttons, red background, Maze2.
  choose(60);
  EXPECT_EQ(TConfig::GetButtonTheme(), 1);
  EXPECT_EQ(TConfig::GetBackgroundColor(), 2);
  EXPECT_EQ(TConfig::GetBackgroundStyle(), 3);
  for (int id : {51, 36, 57}) EXPECT_TRUE(checked(id)) << id;
  EXPECT_EQ(current_button_theme, button_theme_blue);
}

TEST_F(Menus, FontColorItemsSwitchThePaletteAndSaySo) {
  open_frame();
  const struct {
    int id, code;
    const int* palette;
    const char* name;
  } rows[] = {{62, 2, ansi_color_zmud, "ZMud-style"},
              {63, 3, ansi_color_gmud, "GMud-style"},
              {64, 1, ansi_color_bright, "bright"},
              {61, 0, ansi_color_default, "default"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    // prefs_dirty is cleared before each choice, so a 1 afterwards shows that this choice set it.
    frame->prefs_dirty = 0;
    choose(r.id);
    EXPECT_EQ(TConfig::GetFontColors(), r.code);
    EXPECT_EQ(ansi_palette, r.palette);
    EXPECT_TRUE(checked(r.id));
    EXPECT_EQ(frame->prefs_dirty, 1);
    // For id 62 the display must gain "Future text will now use ZMud-style ansi colors.".
    const std::string tail = std::string("Future text will now use ") + r.name + " ansi colors.\n";
    EXPECT_NE(shown().find(tail), std::string::npos) << shown();
  }
}

TEST_F(Menus, DefaultPreferencesItemResetsTheRecord) {
  open_frame();
  choose(11);  // hint buttons off
  choose(29);  // keypad walking off
  ASSERT_EQ(TConfig::GetHintButton(), 0);
  // Item 35 puts the record back to its defaults, where hint buttons and keypad walking are on,
  // and the marks follow.
  choose(35);
  EXPECT_EQ(TConfig::GetHintButton(), 1);
  EXPECT_EQ(TConfig::GetKeypadWalking(), 1);
  EXPECT_TRUE(checked(11));
  EXPECT_TRUE(checked(29));
}

TEST_F(Menus, FontSizeStopsAtBothEnds) {
  open_frame();
  const struct {
    int id, from, to;
  } rows[] = {{66, 4, 3}, {66, 3, 3}, {65, 10, 11}, {65, 149, 150}, {65, 150, 150}};
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.id) + " from " + std::to_string(r.from));
    global_font_size = r.from;
    // Both the size variable and the font are set, since the handler starts from them.
    global_font->SetPointSize(r.from);
    choose(r.id);
    EXPECT_EQ(global_font_size, r.to);
    // The size the character keeps is one the settings accept on loading.
    if (r.from != r.to) {
      EXPECT_EQ(global_font->GetPointSize(), r.to);
      EXPECT_EQ(record->font_size, r.to);
    }
  }
}

TEST_F(Menus, FontDialogsApplyTheChosenFontWithinTheLimits) {
  open_frame();
  wxFont chosen(wxFontInfo(14).FaceName(kess_monospace_face_name()).Bold());
  frame->apply_chosen_font(chosen);
  EXPECT_EQ(global_font_size, 14);
  EXPECT_EQ(global_font->GetPointSize(), 14);
  EXPECT_EQ(record->font_size, 14);

  // The chosen size is clamped, so 400 points become 150.
  frame->apply_chosen_font(wxFont(wxFontInfo(400)));
  EXPECT_EQ(global_font_size, 150);
  EXPECT_EQ(record->font_size, 150);

  frame->apply_chosen_button_font(wxFont(wxFontInfo(9)));
  EXPECT_EQ(global_button_small_font->GetPointSize(), 9);
  // The large button font is kept two points above the small one, so a chosen 9 gives 11.
  EXPECT_EQ(global_button_large_font->GetPointSize(), 11);
  EXPECT_EQ(record->button_font_size, 9);

  // The dialog itself: its answer is applied on OK only.
  class choose_font : public wxModalExpectation {
   public:
    explicit choose_font(int size, int answer) : size(size), answer(answer) {}
    // wxTEST_DIALOG calls Invoke for the modal dialog the handler shows. The chosen font is placed
    // in the dialog's data before the answer is returned, as a user's choice would be.
    int Invoke(wxDialog* dlg) const override {
      auto* d = dynamic_cast<wxFontDialog*>(dlg);
      if (!d) return wxID_NONE;
      d->GetFontData().SetChosenFont(wxFont(wxFontInfo(size)));
      return answer;
    }
    wxString GetDefaultDescription() const override { return "font dialog"; }
    int size, answer;
  };
  {
    // Each wxTEST_DIALOG sits in its own braces, so its expectation is checked before the next one
    // starts.
    wxTEST_DIALOG(choose(67), choose_font(12, wxID_OK));
  }
  EXPECT_EQ(global_font_size, 12);
  {
    wxTEST_DIALOG(choose(67), choose_font(20, wxID_CANCEL));
  }
  // Cancel with 20 chosen leaves the size at 12.
  EXPECT_EQ(global_font_size, 12);
  {
    wxTEST_DIALOG(choose(68), choose_font(8, wxID_OK));
  }
  // Item 68 is the button font dialog: a chosen 8 makes the large button font 10.
  EXPECT_EQ(global_button_large_font->GetPointSize(), 10);
}

TEST_F(Menus, WindowHeightsStayWithinTheirLimits) {
  open_frame();
  auto input_down = [](kess_mw* f) { f->decr_input_window_size(); };
  auto input_up = [](kess_mw* f) { f->incr_input_window_size(); };
  auto channel_down = [](kess_mw* f) { f->decr_chan_window_size(); };
  auto channel_up = [](kess_mw* f) { f->incr_chan_window_size(); };
  struct row {
    const char* what;
    void (*op)(kess_mw*);
    int (*get)();
    void (*set)(int);
    int from, to;
  };
  // The input height moves in steps of 12 with a floor of 24, so 30 drops to 24 rather than 18.
  // The channel height moves in steps of 2 between 10 and 80.
  const row rows[] = {
      {"input down", input_down, TConfig::GetInputHeight, TConfig::SetInputHeight, 60, 48},
      {"input down to the least", input_down, TConfig::GetInputHeight, TConfig::SetInputHeight, 30, 24},
      {"input up", input_up, TConfig::GetInputHeight, TConfig::SetInputHeight, 48, 60},
      {"channel down", channel_down, TConfig::GetChannelHeight, TConfig::SetChannelHeight, 12, 10},
      {"channel at the least", channel_down, TConfig::GetChannelHeight, TConfig::SetChannelHeight, 10, 10},
      {"channel up", channel_up, TConfig::GetChannelHeight, TConfig::SetChannelHeight, 78, 80},
      {"channel at the most", channel_up, TConfig::GetChannelHeight, TConfig::SetChannelHeight, 80, 80},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    r.set(r.from);
    r.op(frame);
    EXPECT_EQ(r.get(), r.to);
  }

  // Growing the input line stops where the main display keeps one line of
  // text, and never passes what loading the settings accepts.
  const int line = frame->main_display->text->get_line_height();
  // A hundred steps is more than enough to reach the stop on a 728-pixel frame.
  for (int i = 0; i < 100; i++) frame->incr_input_window_size();
  const int reached = TConfig::GetInputHeight();
  EXPECT_LE(reached, character_config_max_input_height);
  // Layout runs on pumped events, so they are pumped before the main display is measured.
  kess_test::pump_events(20);
  // The main display keeps room for one line of text plus 4 pixels.
  EXPECT_GE(frame->main_display->GetSize().GetHeight(), line + 4);
  // One more increase at the stop must change nothing.
  frame->incr_input_window_size();
  EXPECT_EQ(TConfig::GetInputHeight(), reached);
}

TEST_F(Menus, InputHeightStopsAtTheLargestTheSettingsKeep) {
  // Tall enough for the main display's least room under the tallest line.
  open_frame(wxSize(984, 1100));
  // The 1100-pixel frame leaves room past 800, so the stop seen here is the settings' own limit.
  // 792 + 12 would be 804, which is cut to 800, and a further step stays at 800.
  TConfig::SetInputHeight(792);
  frame->incr_input_window_size();
  EXPECT_EQ(TConfig::GetInputHeight(), 800);
  frame->incr_input_window_size();
  EXPECT_EQ(TConfig::GetInputHeight(), 800);
}

TEST_F(Menus, MapSizeItemsAreUsableOnlyWhileTheAutomapIsOn) {
  record->automap_display = 0;
  record->automap_docked = 1;
  open_frame();
  // Counts how many of the five map size items, 71 to 75, are enabled; they are enabled only while
  // the automap is on.
  auto usable = [this] {
    int n = 0;
    for (int id = 71; id <= 75; id++) n += frame->menu_bar->IsEnabled(id) ? 1 : 0;
    return n;
  };
  EXPECT_EQ(usable(), 0);
  choose(69);
  EXPECT_EQ(TConfig::GetAutomapEnable(), 1);
  EXPECT_TRUE(checked(69));
  EXPECT_EQ(usable(), 5);
  // The keyboard's switch must update the mark and the enabled state just as the menu item does.
  frame->toggle_automap_display();  // the keyboard's switch
  EXPECT_FALSE(checked(69));
  EXPECT_EQ(usable(), 0);

  // Docked Map with the automap off switches it on, then toggles docking.
  choose(70);
  // Docking starts at 1 and automap at 0. Choosing 70 turns the automap on and flips docking to 0,
  // so item 70 ends up unchecked.
  EXPECT_EQ(TConfig::GetAutomapEnable(), 1);
  EXPECT_EQ(TConfig::GetAutomapDocked(), 0);
  EXPECT_TRUE(checked(69));
  EXPECT_FALSE(checked(70));
  EXPECT_EQ(usable(), 5);
  // Each map size item needs a handler, since choose asserts that the event was taken.
  for (int id : {71, 72, 73, 74, 75}) choose(id);
}

TEST_F(Menus, HelpItemsWriteToTheDisplayOffline) {
  open_frame();
  const struct {
    int id;
    const char* text;
  } rows[] = {{76, "Keyboard controls you can use with this client:"},
              {77, "You must be connected to the server to view the in-game help."},
              {78, "You must be connected to the server to view the in-game help."},
              {93, "Unable to retrieve server version."},
              {6, "Scrollback cleared."}};
  // Offline, the in-game help items print a connect notice, item 93 reports that the version is
  // unknown, and item 6 confirms the scrollback was cleared.
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    frame->main_display->clear_scrollback();
    choose(r.id);
    EXPECT_NE(shown().find(r.text), std::string::npos) << shown();
  }
}

// A window that is on the animation list, itself or inside `w`.
bool flashing(wxWindow* w) {
  // Walks the linked animation list through next. A window on the list matches if it is w itself
  // or lies inside w.
  for (kess_embedded_window* e = kess_embedded_window::animation_list; e; e = e->next)
    if (e == w || w->IsDescendant(e)) return true;
  return false;
}

TEST_F(Menus, ConfigTagSwitchesAndFlashesPanels) {
  record->automap_display = 0;
  open_frame();
  kess_test::log_capture log(2);
  using panel = bool (*)(kess_mw&);  // whether the panel flashes
  const panel main_display = [](kess_mw& f) { return flashing(f.main_display); };
  const panel input_window = [](kess_mw& f) { return flashing(f.input_window); };
  const panel automap = [](kess_mw& f) { return flashing(f.automap_display); };
  const panel status_display = [](kess_mw& f) { return flashing(f.status_display); };
  const panel hint_buttons = [](kess_mw& f) {
    for (kess_command_button* b : f.hint_buttons->buttons)
      if (b && flashing(b)) return true;
    return false;
  };
  struct row {
    const char* data;
    int (*get)();  // the setting the tag changes, or null
    int value;
    panel flashes;       // the panel that starts flashing, or null
    const char* logged;  // what the log gains, or null for nothing
  };
  // Action words are matched regardless of case, and words after the action are ignored. A flash
  // switches the panel on and starts its animation. An action a panel does not accept is logged as
  // a bad command and leaves its setting alone, and a tag with no action changes nothing and logs
  // nothing.
  const row rows[] = {
      {"hint_buttons disable", TConfig::GetHintButton, 0, nullptr, nullptr},
      {"HINT_BUTTONS Enable", TConfig::GetHintButton, 1, nullptr, nullptr},
      {"hint_buttons disable", TConfig::GetHintButton, 0, nullptr, nullptr},
      {"hint_buttons flash", TConfig::GetHintButton, 1, hint_buttons, nullptr},
      {"fkey_buttons enable", TConfig::GetFkeyButton, 1, nullptr, nullptr},
      {"fkey_buttons disable and more words", TConfig::GetFkeyButton, 0, nullptr, nullptr},
      {"fkey_buttons flash", TConfig::GetFkeyButton, 0, nullptr,
       "Error in kess_mw::parse_cmd_fkey_buttons(), bad command 'flash'.\n"},
      {"status_bar disable", TConfig::GetHpbarEnable, 0, nullptr, nullptr},
      {"status_bar flash", TConfig::GetHpbarEnable, 1, status_display, nullptr},
      {"popup_buttons disable", TConfig::GetPopupDisplay, 0, nullptr, nullptr},
      {"popup_buttons flash", TConfig::GetPopupDisplay, 1, nullptr, nullptr},
      {"direction_buttons enable", TConfig::GetDirectionButton, 1, nullptr, nullptr},
      {"direction_buttons flash", TConfig::GetDirectionButton, 1, nullptr,
       "Error in kess_mw::parse_cmd_direction_buttons(), bad command 'flash'.\n"},
      {"exp_bar disable", TConfig::GetExpDisplay, 0, nullptr, nullptr},
      {"exp_bar enable", TConfig::GetExpDisplay, 1, nullptr, nullptr},
      {"main_window enable", nullptr, 0, nullptr, "Error in kess_mw::parse_cmd_main_display(), bad command 'enable'.\n"},
      {"main_window flash", nullptr, 0, main_display, nullptr},
      {"input_window disable", nullptr, 0, nullptr,
       "Error in kess_mw::parse_cmd_input_window(), bad command 'disable'.\n"},
      {"input_window flash", nullptr, 0, input_window, nullptr},
      {"automap enable", TConfig::GetAutomapEnable, 1, nullptr, nullptr},
      {"automap disable", TConfig::GetAutomapEnable, 0, nullptr, nullptr},
      {"automap flash", TConfig::GetAutomapEnable, 1, automap, nullptr},
      {"exp_bar", TConfig::GetExpDisplay, 1, nullptr, nullptr},  // no action: nothing at all
      {"", nullptr, 0, nullptr, "Warning in kess_mw::config_cmd_process() - got null string?\n"},
      {"hint_buttonsflash", nullptr, 0, nullptr,
       "Warning in kess_mw::config_cmd_process() - got unknown command 'hint_buttonsflash'.\n"},
      // Server text never runs a client command.
      {"hint_buttons //quit", TConfig::GetHintButton, 1, nullptr,
       "Error in kess_mw::parse_cmd_hint_buttons(), bad command '//quit'.\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.data);
    // Up to 40 updates of 1000 ms end any flash from an earlier row, so a flash seen now started
    // with this row.
    for (int i = 0; i < 40 && kess_embedded_window::animation_list; i++)  // earlier flashes end
      kess_embedded_window::animation_update(1000);
    // A capture per row lets the test compare exactly what that row logged; an empty expectation
    // means the row logged nothing.
    kess_test::log_capture one(2);
    frame->process_tagged_data("config", r.data, int(std::string(r.data).size()));
    if (r.get) {
      EXPECT_EQ(r.get(), r.value);
    }
    if (r.flashes) {
      EXPECT_TRUE(r.flashes(*frame));
    }
    EXPECT_EQ(one.text(), r.logged ? r.logged : "");
  }
  // After the "//quit" row no shutdown countdown has begun and the frame is still shown, because
  // the tag's text only reaches the panel parser.
  EXPECT_EQ(frame->shutdown_countdown, 0);
  EXPECT_TRUE(frame->IsShown());

  // Switching the automap on from the tag makes the map items usable; asking
  // for it again while it is on changes nothing.
  EXPECT_TRUE(checked(69));
  EXPECT_TRUE(frame->menu_bar->IsEnabled(71));
  frame->prefs_dirty = 0;
  frame->process_tagged_data("config", "automap enable", 14);
  // The automap is already on, so the repeated request leaves prefs_dirty at 0.
  EXPECT_EQ(frame->prefs_dirty, 0);
}

TEST_F(Menus, ConfigTagLogsServerTextEscapedAndCut) {
  open_frame();
  kess_test::log_capture log(2);
  const std::string data = "exp_bar \x1b[31m\xff" + std::string(1000, 'x');
  frame->process_tagged_data("config", data.c_str(), int(data.size()));
  const std::string logged = log.text();
  // Bytes outside printable text are logged as backslash escapes, and the 1000-character argument
  // is cut so the whole log stays under 400 bytes.
  EXPECT_NE(logged.find("bad command '\\x1b[31m\\xffxxx"), std::string::npos) << logged;
  EXPECT_EQ(logged.find(std::string(300, 'x')), std::string::npos);
  EXPECT_LT(logged.size(), 400u);
  // Null data with length 0 gives the same null-string warning as an empty tag.
  frame->process_tagged_data("config", nullptr, 0);
  EXPECT_NE(log.text().find("got null string?"), std::string::npos);
}

}  // namespace
