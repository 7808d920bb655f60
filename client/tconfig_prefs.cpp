// The preference accessors of the settings store: each getter reads the
// current character's record, each setter stores and brings the interface
// into line (menu tick, panels shown or hidden, relayout, theme change, the
// preference report marked as due). Also the pushes of a whole record into
// the interface, the fonts and the remembered popup placements.
#include <wx/menu.h>

#include <cstring>

#include "character_config.h"
#include "kess_ansi_palette.h"
#include "kess_audio.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_menu_marks.h"
#include "kess_mw.h"
#include "kess_string.h"
#include "kess_textctrl.h"
#include "tconfig.h"

// Ticks or clears one checkable menu-bar item. An id of 0 or below, which the lookup helpers below
// return for an unknown setting, does nothing. So does a missing window or menu bar, so callers
// can pass any id without checking.
void kess_menu_check(int id, int on) {
  if (id <= 0 || !main_window || !main_window->menu_bar) return;
  wxMenuItem* item = main_window->menu_bar->FindItem(id);
  if (item && item->IsCheckable()) item->Check(on != 0);
}

// Maps a theme code to a menu id by its position in three parallel tables. For example, code 40 is
// index 3, which gives item 46 for the button menu or 37 for the background menu. A code not in
// the table gives 0, which kess_menu_check ignores.
int kess_color_item(int code, bool background) {
  static const int codes[] = {0, 1, 2, 40, 50, 60, 70, 80, 90};
  static const int button_items[] = {47, 51, 45, 46, 48, 49, 50, 52, 53};
  static const int background_items[] = {38, 42, 36, 37, 39, 40, 41, 43, 44};
  for (size_t i = 0; i < sizeof codes / sizeof codes[0]; i++)
    if (codes[i] == code) return background ? background_items[i] : button_items[i];
  return 0;
}

// Layouts 0 to 2 map to items 7 to 9, so layout 1 gives 8. Any other value gives 0.
int kess_layout_item(int layout) { return layout >= 0 && layout <= 2 ? 7 + layout : 0; }

// The modes are not in item order: mode 0 gives 19, mode 1 gives 21 and mode 2 gives 20. Any other
// mode gives 0.
int kess_group_status_item(int mode) {
  switch (mode) {
    case 2: return 20;
    case 1: return 21;
    case 0: return 19;
    default: return 0;
  }
}

// Styles 0 to 5 index the table, and its last two ids are swapped: style 4 gives 59 and style 5
// gives 58. Out-of-range styles give 0.
int kess_background_style_item(int style) {
  static const int items[] = {54, 55, 56, 57, 59, 58};
  return style >= 0 && style <= 5 ? items[style] : 0;
}

// Returns the palette for a font colour setting and writes the matching menu id through item,
// which must not be null. Every setting other than 1, 2 and 3, including 0, falls through to the
// default palette and item 61.
const int* kess_font_colors_palette(int setting, int* item) {
  switch (setting) {
    case 1: *item = 64; return ansi_color_bright;
    case 2: *item = 62; return ansi_color_zmud;
    case 3: *item = 63; return ansi_color_gmud;
    default: *item = 61; return ansi_color_default;
  }
}

namespace {

// Menu items the setters tick.
enum {
  // These values must match the ids the lookup helpers above return. For example,
  // item_layout_embedded equals kess_layout_item(0) and item_group_none equals
  // kess_group_status_item(0), which RefreshPrefs relies on when there is no record.
  item_layout_embedded = 7,
  item_popup_buttons = 10,
  item_hint_buttons = 11,
  item_direction_buttons = 12,
  item_fkey_buttons = 13,
  item_status_bar = 14,
  item_sky_bar = 15,
  item_hp_bar = 16,
  item_exp_display = 17,
  item_enemy_hp_bar = 18,
  item_group_none = 19,
  item_group_inverted_bars = 22,
  item_channel_window = 23,
  item_channel_dupe = 24,
  item_colorflash = 25,
  item_pushthrough = 26,
  item_separator = 27,
  item_local_echo = 28,
  item_keypad_walking = 29,
  item_mw_scrollbar = 30,
  item_locking_scrollback = 31,
  item_url_hotlinking = 32,
  item_compact_mode = 33,
  item_sounds = 34,
  item_automap_enable = 69,
  item_automap_docked = 70,
};

// Every accessor goes through this. A null result means no character: getters then read 0 and
// setters do nothing.
character_config* record() { return TConfig::current(); }

void mark_dirty() {
  if (main_window) main_window->prefs_dirty = 1;
}

// Only login_state 2 counts. The status bar, sky bar and status display are shown or hidden only
// in that state.
bool logged_in() { return main_window && main_window->login_state == 2; }

// Running colour flashes end at once when the setting is off.
void end_flashes_unless_enabled() {
  if (!TConfig::GetColorFlash()) kess_textctrl::end_all_colorflashes();
}

// The frame's layout again, with a full repaint.
void relayout() {
  if (!main_window) return;
  main_window->resize();
  main_window->Refresh(true);
}

// Reads one int field through a member pointer. It returns 0 when there is no record, so a missing
// record reads as every option off.
int get(int character_config::*field) {
  const character_config* c = record();
  return c ? c->*field : 0;
}

// Stores value; false when there is no record, or (with a change test) when
// the value is already stored, and the setter then does nothing more.
bool store(int character_config::*field, int value, bool change_test) {
  character_config* c = record();
  if (!c) return false;
  // With the change test, an unchanged value returns false, so the caller skips the tick, relayout
  // and dirty mark. Setters that skip the test redo the tick on every call.
  if (change_test && c->*field == value) return false;
  c->*field = value;
  return true;
}

// The status display is shown while any of its three gauges is on.
void show_status_display() {
  if (!main_window || !logged_in()) return;
  // Runs after a gauge value is stored, so turning off the last of the three gauges hides the
  // panel.
  main_window->status_display->Show(TConfig::GetExpDisplay() || TConfig::GetHpbarEnable() ||
                                    TConfig::GetEnemyHpbarEnable());
}

// A setter of one of the status display's gauges.
void set_status_gauge(int character_config::*field, int kess_status_display::*flag, int item, int value) {
  // The record is written first, so show_status_display sees the new value through the getters.
  // The relayout comes after Show so the frame sizes around the panel's new visibility.
  if (!store(field, value, true)) return;
  kess_menu_check(item, value);
  // The panel's own flag is set even when not logged in, so it already holds the right gauges when
  // it is next shown.
  if (main_window) main_window->status_display->*flag = value;
  show_status_display();
  relayout();
  mark_dirty();
}

// A setter whose only effects are the tick, a relayout and the report.
void set_panel_flag(int character_config::*field, int item, int value) {
  if (!store(field, value, true)) return;
  kess_menu_check(item, value);
  relayout();
  mark_dirty();
}

// A setter without a change test: store, tick, and perhaps the report.
void set_plain(int character_config::*field, int item, int value, bool dirty) {
  // With no change test, an unchanged value still reticks the menu. This lets UseDefaultPrefs push
  // a whole record through these setters. The dirty flag decides whether the preferences are
  // marked as due.
  if (!store(field, value, false)) return;
  kess_menu_check(item, value);
  if (dirty) mark_dirty();
}

// Passes redraw_background through. The button theme passes 0, while background colour and
// background style pass 1.
void change_theme(int redraw_background) {
  if (main_window) main_window->global_change_theme(redraw_background);
}

// A setter of a choice with a change test: its radio item, then what the
// frame must redo.
void set_choice(int character_config::*field, int value, int item, void (*follow_up)()) {
  // Only 1 is ever passed as the tick. In a wxWidgets radio group, checking one entry clears its
  // siblings. A value with no mapped item gets item 0, so it is stored but ticks nothing.
  if (!store(field, value, true)) return;
  kess_menu_check(item, 1);
  // follow_up runs only when the window exists, so the lambdas passed in can use main_window
  // without their own check.
  if (main_window) follow_up();
  mark_dirty();
}

// Copies only position and size. Name and next stay as they are, so the destination keeps its
// lookup key and its link in the list.
void copy_placement(popup_data& to, const popup_data& from) {
  to.x = from.x;
  to.y = from.y;
  to.text_columns = from.text_columns;
  to.text_rows = from.text_rows;
  to.width = from.width;
  to.height = from.height;
}

// One shared font takes a record's font description and size; a description
// the toolkit refuses changes the size only.
void apply_one_font(kess_font* target, const char* description, int size) {
  if (!target) return;
  wxFont font;
  // A null or empty description goes straight to the size-only branch. The point size is set after
  // SetNativeFontInfo, so the record's size overrides any size inside the description.
  if (description && description[0] && font.SetNativeFontInfo(wxString::FromUTF8(description))) {
    font.SetPointSize(size);
    target->bulk_change_font(font);
  } else {
    target->SetPointSize(size);
  }
}

}  // namespace

int TConfig::GetKeypadWalking() { return get(&character_config::keypad_walking); }
// The last argument of set_plain decides the dirty mark. Keypad walking, hotlinking, pushthrough
// and local echo pass false, so changing them alone does not mark the preferences as due.
void TConfig::SetKeypadWalking(int v) { set_plain(&character_config::keypad_walking, item_keypad_walking, v, false); }
int TConfig::GetUrlHotlinking() { return get(&character_config::url_hotlinking); }
void TConfig::SetUrlHotlinking(int v) { set_plain(&character_config::url_hotlinking, item_url_hotlinking, v, false); }
int TConfig::GetCompactMode() { return get(&character_config::compact_mode); }
// Has no change test and no dirty mark. Every call, changed or not, resyncs the window's fonts.
void TConfig::SetCompactMode(int v) {
  if (!store(&character_config::compact_mode, v, false)) return;
  kess_menu_check(item_compact_mode, v);
  if (main_window) main_window->global_font_resync();
}

int TConfig::GetSystemAudio() { return Instance()->system_audio_enable; }
void TConfig::SetSystemAudio(int v) {
  TConfig* s = Instance();
  // An unchanged value returns at once. If start_audio fails, the flag falls back to 0 and the
  // tick follows the final stored flag, not the requested value.
  if (v == s->system_audio_enable) return;
  s->system_audio_enable = v;
  mark_dirty();
  if (!v) {
    stop_audio();
  } else if (!start_audio()) {
    KESS_LOG(1, "TConfig::SetSystemAudio() - unable to start audio.  Disabling.\n");
    s->system_audio_enable = 0;
    stop_audio();
  }
  kess_menu_check(item_sounds, s->system_audio_enable);
}

int TConfig::GetCommandPushthrough() { return get(&character_config::cmd_pushthrough); }
void TConfig::SetCommandPushthrough(int v) { set_plain(&character_config::cmd_pushthrough, item_pushthrough, v, false); }
int TConfig::GetLocalEcho() { return get(&character_config::local_echo); }
void TConfig::SetLocalEcho(int v) { set_plain(&character_config::local_echo, item_local_echo, v, false); }
int TConfig::GetCommandSeparator() { return get(&character_config::cmd_separator); }
void TConfig::SetCommandSeparator(int v) { set_plain(&character_config::cmd_separator, item_separator, v, true); }
int TConfig::GetButtonTooltips() { return get(&character_config::button_tooltips); }
// Item 0 means no menu entry, so the value is only stored.
void TConfig::SetButtonTooltips(int v) { set_plain(&character_config::button_tooltips, 0, v, false); }

int TConfig::GetDirectionButton() { return get(&character_config::direction_button_enable); }
void TConfig::SetDirectionButton(int v) {
  set_panel_flag(&character_config::direction_button_enable, item_direction_buttons, v);
}
int TConfig::GetHintButton() { return get(&character_config::hint_button_enable); }
void TConfig::SetHintButton(int v) { set_panel_flag(&character_config::hint_button_enable, item_hint_buttons, v); }
int TConfig::GetFkeyButton() { return get(&character_config::fkey_button_display); }
void TConfig::SetFkeyButton(int v) { set_panel_flag(&character_config::fkey_button_display, item_fkey_buttons, v); }
int TConfig::GetPopupDisplay() { return get(&character_config::popup_display); }
void TConfig::SetPopupDisplay(int v) { set_panel_flag(&character_config::popup_display, item_popup_buttons, v); }

int TConfig::GetStatusBar() { return get(&character_config::status_bar); }
void TConfig::SetStatusBar(int v) {
  // When not logged in, only the record, tick and layout change. RefreshPrefs shows the bar from
  // the stored value when it is called during login.
  if (!store(&character_config::status_bar, v, true)) return;
  kess_menu_check(item_status_bar, v);
  if (logged_in()) main_window->status_bar->Show(v != 0);
  relayout();
  mark_dirty();
}
int TConfig::GetSkyBar() { return get(&character_config::sky_bar); }
void TConfig::SetSkyBar(int v) {
  if (!store(&character_config::sky_bar, v, true)) return;
  kess_menu_check(item_sky_bar, v);
  // The sky bar is a member of the status bar. It is shown or hidden on its own, while the status
  // bar's visibility stays as it is.
  if (logged_in()) main_window->status_bar->sky_bar.Show(v != 0);
  relayout();
  mark_dirty();
}

int TConfig::GetExpDisplay() { return get(&character_config::exp_display); }
void TConfig::SetExpDisplay(int v) {
  set_status_gauge(&character_config::exp_display, &kess_status_display::show_experience, item_exp_display, v);
}
int TConfig::GetHpbarEnable() { return get(&character_config::hpbar_enable); }
void TConfig::SetHpbarEnable(int v) {
  set_status_gauge(&character_config::hpbar_enable, &kess_status_display::show_hp, item_hp_bar, v);
}
int TConfig::GetEnemyHpbarEnable() { return get(&character_config::enemy_hpbar_enable); }
void TConfig::SetEnemyHpbarEnable(int v) {
  set_status_gauge(&character_config::enemy_hpbar_enable, &kess_status_display::show_enemy, item_enemy_hp_bar, v);
}

int TConfig::GetMwScrollbar() { return get(&character_config::mw_scrollbar_enable); }
void TConfig::SetMwScrollbar(int v) {
  // Rebuilds the scrollbars and repaints instead of relaying out, and does not mark the
  // preferences as due.
  if (!store(&character_config::mw_scrollbar_enable, v, true)) return;
  kess_menu_check(item_mw_scrollbar, v);
  if (!main_window) return;
  main_window->reset_scrollbars();
  main_window->Refresh(true);
}
int TConfig::GetLockingScrollback() { return get(&character_config::locking_scrollback_enable); }
void TConfig::SetLockingScrollback(int v) {
  set_plain(&character_config::locking_scrollback_enable, item_locking_scrollback, v, false);
}

int TConfig::GetGroupStatus() { return get(&character_config::group_status_display); }
void TConfig::SetGroupStatus(int v) {
  if (!store(&character_config::group_status_display, v, true)) return;
  kess_menu_check(kess_group_status_item(v), 1);
  // Only mode 0 acts on the group display, hiding it. Nonzero modes do not call Show here; they
  // only trigger the relayout.
  if (v == 0 && main_window) main_window->group_display->Hide();
  relayout();
  mark_dirty();
}
int TConfig::UseGroupStatusInvertedBars() { return get(&character_config::group_status_inverted_bars); }
void TConfig::SetGroupStatusInvertedBars(int v) {
  set_plain(&character_config::group_status_inverted_bars, item_group_inverted_bars, v, false);
}

int TConfig::GetLayout() { return get(&character_config::current_layout); }
void TConfig::SetLayout(int v) {
  // A layout outside 0 to 2 is stored and still triggers the layout helper, but ticks no radio
  // item.
  set_choice(&character_config::current_layout, v, kess_layout_item(v),
             [] { main_window->menu_view_change_layout_helper(); });
}

int TConfig::GetButtonTheme() { return get(&character_config::current_theme); }
void TConfig::SetButtonTheme(int v) {
  set_choice(&character_config::current_theme, v, kess_color_item(v, false), [] { change_theme(0); });
}
int TConfig::GetBackgroundColor() { return get(&character_config::current_background_theme); }
void TConfig::SetBackgroundColor(int v) {
  set_choice(&character_config::current_background_theme, v, kess_color_item(v, true), [] { change_theme(1); });
}
int TConfig::GetFontColors() { return get(&character_config::font_colors_setting); }
// Only stores the value. The palette pointer and its tick change the next time RefreshThemes runs.
void TConfig::SetFontColors(int v) { set_plain(&character_config::font_colors_setting, 0, v, true); }
int TConfig::GetBackgroundStyle() { return get(&character_config::theme_bg_setting); }
void TConfig::SetBackgroundStyle(int v) {
  set_choice(&character_config::theme_bg_setting, v, kess_background_style_item(v), [] { change_theme(1); });
}

int TConfig::GetAutomapDocked() { return get(&character_config::automap_docked); }
// The automap and size setters only store. RefreshPrefs applies the size and enables the automap
// from these values.
void TConfig::SetAutomapDocked(int v) { set_plain(&character_config::automap_docked, 0, v, true); }
int TConfig::GetAutomapEnable() { return get(&character_config::automap_display); }
void TConfig::SetAutomapEnable(int v) { set_plain(&character_config::automap_display, 0, v, true); }
int TConfig::GetAutomapSize() { return get(&character_config::automap_size); }
void TConfig::SetAutomapSize(int v) { set_plain(&character_config::automap_size, 0, v, false); }
int TConfig::GetInputHeight() { return get(&character_config::input_height); }
void TConfig::SetInputHeight(int v) { set_plain(&character_config::input_height, 0, v, false); }

int TConfig::GetChannelWindow() { return get(&character_config::channel_window_enable); }
void TConfig::SetChannelWindow(int v) {
  // Ticks no menu item. RefreshPrefs ticks item_channel_window from the stored value.
  if (!store(&character_config::channel_window_enable, v, true)) return;
  if (main_window) main_window->channel_window->Show(v != 0);
  relayout();
  mark_dirty();
}
int TConfig::GetChannelHeight() { return get(&character_config::channel_window_height); }
void TConfig::SetChannelHeight(int v) { set_plain(&character_config::channel_window_height, 0, v, false); }
int TConfig::GetChannelDupe() { return get(&character_config::channel_window_dupe); }
void TConfig::SetChannelDupe(int v) { set_plain(&character_config::channel_window_dupe, 0, v, true); }
int TConfig::GetColorFlash() { return get(&character_config::colorflash_enable); }
void TConfig::SetColorFlash(int v) {
  set_plain(&character_config::colorflash_enable, item_colorflash, v, true);
  // Runs even when set_plain stored nothing. With no record the getter reads 0, so every running
  // flash ends.
  end_flashes_unless_enabled();
}

// ---------------------------------------------------------------- fonts

const char* TConfig::GetFontName() {
  const character_config* c = record();
  // A record with no font reads as an empty string. The other literal is returned only when there
  // is no record at all.
  return c ? (c->font ? c->font : "") : "junk";
}
const char* TConfig::GetButtonFontName() {
  const character_config* c = record();
  return c ? (c->button_font ? c->button_font : "") : "junk";
}
int TConfig::GetFontSize() { return get(&character_config::font_size); }
int TConfig::GetButtonFontSize() { return get(&character_config::button_font_size); }
void TConfig::SetFont(kess_font* font) {
  // Hands the font to the record. The shared fonts do not change until apply_font runs.
  if (character_config* c = record()) c->set_font(font);
}
void TConfig::SetButtonFont(kess_font* font) {
  if (character_config* c = record()) c->set_button_font(font);
}

void TConfig::apply_font() {
  const character_config* c = record();
  if (!c) {
    KESS_LOG(1, "Error in TConfig::apply_font(), null current_char_cfg.\n");
    return;
  }
  // The large button font is the button size plus 2. For example, a record with button_font_size
  // 10 gives 10 for the small font and 12 for the large one.
  global_font_size = c->font_size;
  apply_one_font(global_font, c->font, c->font_size);
  apply_one_font(global_button_small_font, c->button_font, c->button_font_size);
  apply_one_font(global_button_large_font, c->button_font, c->button_font_size + 2);
}

// ---------------------------------------------------------------- popups

popup_data TConfig::GetPopupData(const char* name) {
  popup_data result;
  // The result always carries the name, cut by safe_strcpy to fit. Matching then uses this copy,
  // so an over-long name finds an entry stored under its truncated form. With no record or no
  // match, the placement fields keep popup_data's default values.
  safe_strcpy(result.name, name ? name : "", sizeof result.name);
  const character_config* c = record();
  if (!c) return result;
  for (const popup_data* p = c->popup_list; p; p = p->next) {
    if (std::strcmp(p->name, result.name) != 0) continue;
    copy_placement(result, *p);
    break;
  }
  return result;
}

void TConfig::SavePopupData(popup_data data) {
  character_config* c = record();
  if (!c) return;
  // Forces the name to be terminated before it is compared or stored.
  data.name[sizeof data.name - 1] = 0;
  for (popup_data* p = c->popup_list; p; p = p->next) {
    if (std::strcmp(p->name, data.name) != 0) continue;
    copy_placement(*p, data);
    return;
  }
  // next is cleared before the entry is added, so it does not carry the caller's link into the
  // list. A name that is already present only has its placement updated, so names stay unique in
  // the list.
  data.next = nullptr;
  c->add_popup_entry(data);
}

// ---------------------------------------------------------------- whole records

void TConfig::UseDefaultPrefs() {
  character_config* c = record();
  if (!c) return;
  // After load_defaults, the setters that skip the change test are called with the record's own
  // values so their ticks follow the defaults. The ticks for the remaining settings come from
  // RefreshThemes and RefreshPrefs.
  c->load_defaults();
  SetCommandPushthrough(c->cmd_pushthrough);
  SetLocalEcho(c->local_echo);
  SetCommandSeparator(c->cmd_separator);
  SetKeypadWalking(c->keypad_walking);
  SetLockingScrollback(c->locking_scrollback_enable);
  SetUrlHotlinking(c->url_hotlinking);
  SetChannelDupe(c->channel_window_dupe);
  SetColorFlash(c->colorflash_enable);
  RefreshThemes();
  RefreshPrefs();
}

void TConfig::RefreshThemes() {
  const character_config* c = record();
  // With no record, the first id of each group (47, 38, 54) is ticked. A setting of 0 picks the
  // default palette.
  kess_menu_check(c ? kess_color_item(c->current_theme, false) : 47, 1);
  kess_menu_check(c ? kess_color_item(c->current_background_theme, true) : 38, 1);
  kess_menu_check(c ? kess_background_style_item(c->theme_bg_setting) : 54, 1);
  int item = 0;
  // The palette pointer is replaced before change_theme, so the redraw uses the new colours.
  ansi_palette = kess_font_colors_palette(c ? c->font_colors_setting : 0, &item);
  kess_menu_check(item, 1);
  change_theme(0);
  mark_dirty();
}

void TConfig::RefreshPrefs() {
  const character_config* c = record();
  // Getters read 0 with no record, so every check tick below clears, and the two radio groups fall
  // back to their 0 entries.
  kess_menu_check(c ? kess_layout_item(c->current_layout) : item_layout_embedded, 1);
  kess_menu_check(c ? kess_group_status_item(c->group_status_display) : item_group_none, 1);
  kess_menu_check(item_status_bar, GetStatusBar());
  kess_menu_check(item_sky_bar, GetSkyBar());
  kess_menu_check(item_hp_bar, GetHpbarEnable());
  kess_menu_check(item_enemy_hp_bar, GetEnemyHpbarEnable());
  kess_menu_check(item_exp_display, GetExpDisplay());
  if (logged_in()) {
    show_status_display();
    main_window->status_bar->Show(GetStatusBar() != 0);
  }
  kess_menu_check(item_colorflash, GetColorFlash());
  end_flashes_unless_enabled();
  kess_menu_check(item_channel_window, GetChannelWindow());
  kess_menu_check(item_channel_dupe, GetChannelDupe());
  if (main_window) main_window->channel_window->Show(GetChannelWindow() != 0);
  const struct {
    int item;
    int value;
  } ticks[] = {{item_popup_buttons, GetPopupDisplay()},
               {item_fkey_buttons, GetFkeyButton()},
               {item_direction_buttons, GetDirectionButton()},
               {item_hint_buttons, GetHintButton()},
               {item_mw_scrollbar, GetMwScrollbar()},
               {item_compact_mode, GetCompactMode()},
               {item_automap_enable, GetAutomapEnable()},
               {item_automap_docked, GetAutomapDocked()},
               {item_group_inverted_bars, UseGroupStatusInvertedBars()},
               {item_pushthrough, GetCommandPushthrough()},
               {item_separator, GetCommandSeparator()},
               {item_local_echo, GetLocalEcho()},
               {item_keypad_walking, GetKeypadWalking()},
               {item_locking_scrollback, GetLockingScrollback()},
               {item_url_hotlinking, GetUrlHotlinking()}};
  for (const auto& t : ticks) kess_menu_check(t.item, t.value);
  // The automap gets its size before enable_automap, and the scrollbars are reset before the
  // layout helper rebuilds the frame.
  if (!main_window) return;
  main_window->automap_display->set_size(GetAutomapSize());
  main_window->enable_menu_items();
  main_window->enable_automap();
  main_window->reset_scrollbars();
  main_window->menu_view_change_layout_helper();
  mark_dirty();
}
