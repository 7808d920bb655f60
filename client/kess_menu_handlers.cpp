// What the Preferences, Themes and Maps menu items do, and the keyboard
// operations of the same family (font size, input and channel window
// heights, the automap). Preferences go through the settings' setters, which
// keep the check marks and the panels in line.
#include <wx/fontdlg.h>
#include <wx/menu.h>

#include <algorithm>

#include "character_config.h"
#include "kess_ansi_palette.h"
#include "kess_font.h"
#include "kess_menu_marks.h"
#include "kess_mw.h"
#include "tconfig.h"

namespace {

// Colour codes of the colour items, in the items' order (Red .. Grey).
constexpr int colour_codes[] = {2, 40, 0, 50, 60, 70, 1, 80, 90};
// The names index colour_codes in the same order, so colour_codes[blue] is the seventh entry, 1,
// and colour_codes[grey] is the last, 90.
enum { red, brown, yellow, ygreen, green, cyan, blue, purple, grey };

// Sizes the automap size items choose.
constexpr int big_map = 15, medium_map = 11, small_map = 7;

// Steps of the keyboard's size operations.
constexpr int input_height_step = 12;
// The channel height handlers clamp to these bounds: from 78, adding 5 gives 83, which is stored
// as 80; from 12, subtracting 5 gives 7, which is stored as 10.
constexpr int channel_height_step = 5, min_channel_height = 10, max_channel_height = 80;

// Fonts chosen in a dialog stay inside what loading the settings accepts.
int clamp_font_size(int size) {
  // A size above the settings' maximum becomes that maximum, and one below the minimum becomes the
  // minimum. std::clamp requires the minimum not to exceed the maximum.
  return std::clamp(size, character_config_min_font_size, character_config_max_font_size);
}

}  // namespace

// ---------------------------------------------------------------- Preferences

void kess_mw::menu_view_layout_embedded(wxCommandEvent&) { TConfig::SetLayout(KESS_LAYOUT_EMBEDDED); }
void kess_mw::menu_view_layout_left(wxCommandEvent&) { TConfig::SetLayout(KESS_LAYOUT_LEFT_TOP); }
void kess_mw::menu_view_layout_left_bottom(wxCommandEvent&) { TConfig::SetLayout(KESS_LAYOUT_LEFT_BOTTOM); }
// Off is 0, vertical is 1 and horizontal is 2, so the codes do not follow the order of these three
// handlers.
void kess_mw::menu_view_group_status_off(wxCommandEvent&) { TConfig::SetGroupStatus(0); }
void kess_mw::menu_view_group_status_horizontal(wxCommandEvent&) { TConfig::SetGroupStatus(2); }
void kess_mw::menu_view_group_status_vertical(wxCommandEvent&) { TConfig::SetGroupStatus(1); }
void kess_mw::menu_view_group_status_inverted_bars(wxCommandEvent&) {
  toggle_pref(TConfig::UseGroupStatusInvertedBars, TConfig::SetGroupStatusInvertedBars);
}
void kess_mw::menu_pref_status_bar(wxCommandEvent&) { toggle_pref(TConfig::GetStatusBar, TConfig::SetStatusBar); }
void kess_mw::menu_pref_sky_bar(wxCommandEvent&) { toggle_pref(TConfig::GetSkyBar, TConfig::SetSkyBar); }
void kess_mw::menu_pref_hpbar(wxCommandEvent&) { toggle_pref(TConfig::GetHpbarEnable, TConfig::SetHpbarEnable); }
void kess_mw::menu_pref_enemy_hpbar(wxCommandEvent&) {
  toggle_pref(TConfig::GetEnemyHpbarEnable, TConfig::SetEnemyHpbarEnable);
}
void kess_mw::menu_pref_exp_display(wxCommandEvent&) { toggle_pref(TConfig::GetExpDisplay, TConfig::SetExpDisplay); }
void kess_mw::menu_pref_colorflash(wxCommandEvent&) { toggle_pref(TConfig::GetColorFlash, TConfig::SetColorFlash); }
// These two setters leave their check mark to the caller.
void kess_mw::menu_pref_channel_window(wxCommandEvent&) {
  toggle_pref(TConfig::GetChannelWindow, TConfig::SetChannelWindow);
  // The mark takes the value read back after the toggle, so it shows what the setting became
  // rather than assuming a flip.
  kess_menu_check(23, TConfig::GetChannelWindow());
}
void kess_mw::menu_pref_channel_dupe(wxCommandEvent&) {
  toggle_pref(TConfig::GetChannelDupe, TConfig::SetChannelDupe);
  // The same read-back applies here, on item 24.
  kess_menu_check(24, TConfig::GetChannelDupe());
}
void kess_mw::menu_view_popup_display(wxCommandEvent&) { toggle_pref(TConfig::GetPopupDisplay, TConfig::SetPopupDisplay); }
void kess_mw::menu_view_fkey_buttons(wxCommandEvent&) { toggle_pref(TConfig::GetFkeyButton, TConfig::SetFkeyButton); }
void kess_mw::menu_view_direction_buttons(wxCommandEvent&) {
  toggle_pref(TConfig::GetDirectionButton, TConfig::SetDirectionButton);
}
void kess_mw::menu_view_hint_buttons(wxCommandEvent&) { toggle_pref(TConfig::GetHintButton, TConfig::SetHintButton); }
void kess_mw::menu_view_command_pushthrough(wxCommandEvent&) {
  toggle_pref(TConfig::GetCommandPushthrough, TConfig::SetCommandPushthrough);
}
void kess_mw::menu_view_local_echo(wxCommandEvent&) { toggle_pref(TConfig::GetLocalEcho, TConfig::SetLocalEcho); }
void kess_mw::menu_view_command_separator(wxCommandEvent&) {
  toggle_pref(TConfig::GetCommandSeparator, TConfig::SetCommandSeparator);
}
void kess_mw::menu_view_keypad_walking(wxCommandEvent&) {
  toggle_pref(TConfig::GetKeypadWalking, TConfig::SetKeypadWalking);
}
void kess_mw::menu_view_mw_scrollbar(wxCommandEvent&) { toggle_pref(TConfig::GetMwScrollbar, TConfig::SetMwScrollbar); }
void kess_mw::menu_view_locking_scrollback(wxCommandEvent&) {
  toggle_pref(TConfig::GetLockingScrollback, TConfig::SetLockingScrollback);
}
void kess_mw::menu_view_url_hotlinking(wxCommandEvent&) {
  toggle_pref(TConfig::GetUrlHotlinking, TConfig::SetUrlHotlinking);
}
void kess_mw::menu_view_audio_enable(wxCommandEvent&) { toggle_pref(TConfig::GetSystemAudio, TConfig::SetSystemAudio); }
void kess_mw::menu_pref_default(wxCommandEvent&) { TConfig::UseDefaultPrefs(); }

// ---------------------------------------------------------------- Themes

// clang-format off
void kess_mw::menu_theme_buttons_red(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[red]); }
void kess_mw::menu_theme_buttons_brown(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[brown]); }
void kess_mw::menu_theme_buttons_yellow(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[yellow]); }
void kess_mw::menu_theme_buttons_ygreen(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[ygreen]); }
void kess_mw::menu_theme_buttons_green(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[green]); }
void kess_mw::menu_theme_buttons_cyan(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[cyan]); }
void kess_mw::menu_theme_buttons_blue(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[blue]); }
void kess_mw::menu_theme_buttons_purple(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[purple]); }
void kess_mw::menu_theme_buttons_grey(wxCommandEvent&) { TConfig::SetButtonTheme(colour_codes[grey]); }
void kess_mw::menu_theme_background_red(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[red]); }
void kess_mw::menu_theme_background_brown(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[brown]); }
void kess_mw::menu_theme_background_yellow(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[yellow]); }
void kess_mw::menu_theme_background_ygreen(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[ygreen]); }
void kess_mw::menu_theme_background_green(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[green]); }
void kess_mw::menu_theme_background_cyan(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[cyan]); }
void kess_mw::menu_theme_background_blue(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[blue]); }
void kess_mw::menu_theme_background_purple(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[purple]); }
void kess_mw::menu_theme_background_grey(wxCommandEvent&) { TConfig::SetBackgroundColor(colour_codes[grey]); }
// Maze3 takes 5 and Bubbles takes 4, so the style codes are not in the items' order.
void kess_mw::menu_theme_bg_none(wxCommandEvent&) { TConfig::SetBackgroundStyle(0); }
void kess_mw::menu_theme_bg_solid(wxCommandEvent&) { TConfig::SetBackgroundStyle(1); }
void kess_mw::menu_theme_bg_maze1(wxCommandEvent&) { TConfig::SetBackgroundStyle(2); }
void kess_mw::menu_theme_bg_maze2(wxCommandEvent&) { TConfig::SetBackgroundStyle(3); }
void kess_mw::menu_theme_bg_maze3(wxCommandEvent&) { TConfig::SetBackgroundStyle(5); }
void kess_mw::menu_theme_bg_bubbles(wxCommandEvent&) { TConfig::SetBackgroundStyle(4); }
// clang-format on

// Blue buttons on a red Maze2 background.
void kess_mw::menu_theme_default(wxCommandEvent&) {
  // This is colour_codes[blue], which is 1. The next line stores colour_codes[red], which is 2,
  // and style 3 is the value menu_theme_bg_maze2 sets.
  TConfig::SetButtonTheme(colour_codes[blue]);
  TConfig::SetBackgroundColor(colour_codes[red]);
  TConfig::SetBackgroundStyle(3);
}

namespace {

// A font colour item: the setting, its palette and mark, and a note on the
// main display.
void choose_font_colors(kess_mw& frame, int code, const char* name) {
  // The setting is stored first. The palette is then computed from the same code, and the note
  // comes last, after ansi_palette has been replaced.
  TConfig::SetFontColors(code);
  // The palette call fills item through the pointer. Starting it at 0 means the variable holds a
  // defined value before the call.
  int item = 0;
  ansi_palette = kess_font_colors_palette(code, &item);
  kess_menu_check(item, 1);
  frame.send_ansi_palette_change_notify(name);
}

}  // namespace

// The codes are default 0, bright 1, ZMud-style 2 and GMud-style 3. The name is only the word
// placed inside the note on the main display.
void kess_mw::menu_view_font_color_default(wxCommandEvent&) { choose_font_colors(*this, 0, "default"); }
void kess_mw::menu_view_font_color_zmud(wxCommandEvent&) { choose_font_colors(*this, 2, "ZMud-style"); }
void kess_mw::menu_view_font_color_gmud(wxCommandEvent&) { choose_font_colors(*this, 3, "GMud-style"); }
void kess_mw::menu_view_font_color_bright(wxCommandEvent&) { choose_font_colors(*this, 1, "bright"); }

void kess_mw::send_ansi_palette_change_notify(const char* name) {
  // The note is framed by blank lines: two newlines before the sentence and one after the line
  // that ends it.
  display_set_default_colors();
  display_write("\n");
  display_write("\n");
  display_write("Future text will now use ");
  display_write(name);
  display_write(" ansi colors.\n");
  display_write("\n");
  // This is called after the last write, so the refresh covers the whole note.
  main_display->refresh_text();
}

void kess_mw::menu_view_font_incr(wxCommandEvent&) { zoom_in(); }
void kess_mw::menu_view_font_decr(wxCommandEvent&) { zoom_out(); }
void kess_mw::menu_pref_compact_mode(wxCommandEvent&) { toggle_pref(TConfig::GetCompactMode, TConfig::SetCompactMode); }

// Stops at the largest size the settings keep, so the choice survives the
// next start.
void kess_mw::zoom_in() {
  // A missing font also leaves the size untouched. At the maximum, repeated presses change
  // nothing.
  if (!global_font || global_font_size >= character_config_max_font_size) return;
  global_font_size++;
  global_font->SetPointSize(global_font_size);
  // The point size is set before scrolling is re-enabled and the font is resynced, so both steps
  // see the new size.
  main_display->enable_scrolling();
  global_font_resync();
}

void kess_mw::zoom_out() {
  if (!global_font) return;
  // The floor here is a fixed 3 points. A stored size already at or below 3 is set to 3, and the
  // function returns without calling SetPointSize.
  if (global_font_size <= 3) {
    global_font_size = 3;
    return;
  }
  global_font_size--;
  global_font->SetPointSize(global_font_size);
  main_display->enable_scrolling();
  global_font_resync();
}

namespace {

// The font dialog over the frame, started from `initial`; false on cancel.
bool ask_font(wxWindow* parent, kess_font* initial, wxFont* chosen) {
  // A null starting font returns false just as a cancel does, and no dialog is shown.
  if (!initial) return false;
  wxFontData data;
  // The dialog opens on the font currently in use.
  data.SetInitialFont(initial->wx_font());
  wxFontDialog dialog(parent, data);
  if (dialog.ShowModal() != wxID_OK) return false;
  *chosen = dialog.GetFontData().GetChosenFont();
  return true;
}

}  // namespace

void kess_mw::menu_view_change_font(wxCommandEvent&) {
  wxFont chosen;
  // The chosen font is applied only when the dialog ends with OK.
  if (ask_font(this, global_font, &chosen)) apply_chosen_font(chosen);
}

void kess_mw::menu_view_change_button_font(wxCommandEvent&) {
  wxFont chosen;
  if (ask_font(this, global_button_small_font, &chosen)) apply_chosen_button_font(chosen);
}

void kess_mw::apply_chosen_font(const wxFont& chosen) {
  // A font that fails IsOk, such as a default-constructed wxFont left over from a cancel, is
  // ignored.
  if (!global_font || !chosen.IsOk()) return;
  wxFont font(chosen);
  font.SetPointSize(clamp_font_size(chosen.GetPointSize()));
  // The size is read back from the font after clamping, so global_font_size matches what the font
  // actually holds.
  global_font_size = font.GetPointSize();
  global_font->bulk_change_font(font);
  global_font_resync();
}

// The large button font is the chosen one two points bigger.
void kess_mw::apply_chosen_button_font(const wxFont& chosen) {
  if (!global_button_small_font || !global_button_large_font || !chosen.IsOk()) return;
  wxFont font(chosen);
  // Only the small font is clamped. The large font is built from the clamped size plus 2, so it
  // can end up as much as 2 points above character_config_max_font_size.
  font.SetPointSize(clamp_font_size(chosen.GetPointSize()));
  global_button_small_font->bulk_change_font(font);
  font.SetPointSize(font.GetPointSize() + 2);
  global_button_large_font->bulk_change_font(font);
  button_font_resync();
}

// ---------------------------------------------------------------- Maps

void kess_mw::menu_view_automap_display(wxCommandEvent&) { toggle_automap_display(); }

// This passes the opposite of the stored flag to set_automap_display_enable. Any nonzero stored
// value counts as on, so it is turned off.
void kess_mw::toggle_automap_display() { set_automap_display_enable(TConfig::GetAutomapEnable() ? 0 : 1); }

// Docking a map that is off switches it on first.
void kess_mw::menu_view_automap_docked(wxCommandEvent&) {
  if (!TConfig::GetAutomapEnable()) {
    TConfig::SetAutomapEnable(1);
    set_automap_display_enable(1);
  }
  // The dock flag is flipped, and the next line reads it back so the check mark matches the stored
  // value.
  TConfig::SetAutomapDocked(TConfig::GetAutomapDocked() ? 0 : 1);
  kess_menu_check(70, TConfig::GetAutomapDocked());
  // The dock state is applied before resize and Refresh, so the layout is computed with the map in
  // its new place.
  set_automap_dock_state();
  resize();
  Refresh();
}

namespace {

void set_map_size(kess_mw& frame, int size) {
  // The size is handed to the map as one of 15, 11 or 7. The frame is then laid out again and
  // repainted.
  frame.automap_display->set_size(size);
  frame.resize();
  frame.Refresh();
}

}  // namespace

void kess_mw::menu_view_map_big(wxCommandEvent&) { set_map_size(*this, big_map); }
void kess_mw::menu_view_map_med(wxCommandEvent&) { set_map_size(*this, medium_map); }
void kess_mw::menu_view_map_small(wxCommandEvent&) { set_map_size(*this, small_map); }
void kess_mw::incr_automap_size() {
  // Any bounds on stepping the size are left to the map's incr_size. This handler only lays out
  // and repaints afterwards.
  automap_display->incr_size();
  resize();
  Refresh();
}

void kess_mw::decr_automap_size() {
  automap_display->decr_size();
  resize();
  Refresh();
}

void kess_mw::menu_view_map_incr(wxCommandEvent&) { incr_automap_size(); }
void kess_mw::menu_view_map_decr(wxCommandEvent&) { decr_automap_size(); }

// ---------------------------------------------------------------- window heights

// Grows by a step, but never past what the settings keep on loading nor so
// far that the main display keeps less than its least room (the frame's
// minimum size keeps that room too, so growing never enlarges the window).
void kess_mw::incr_input_window_size() {
  const int now = TConfig::GetInputHeight();
  const int needed = main_display_min_size().height;
  // The current layout settings are copied once, and only input_height is varied in the search
  // below.
  kess_layout_input in = read_layout_settings();
  int height = std::min(now + input_height_step, character_config_max_input_height);
  // The search tries heights from the candidate down to now + 1 and stops at the first that leaves
  // the main display at least needed. For example, with now 100 the candidate is 112; if 112
  // leaves too little room, 111 is tried, and so on. If no height fits, height ends equal to now
  // and nothing is stored.
  for (; height > now; height--) {
    in.input_height = height;
    if (kess_compute_layout(in).main_display.height >= needed) break;
  }
  if (height > now) TConfig::SetInputHeight(height);
  // The layout and repaint run whether or not the height changed.
  resize();
  Refresh();
}

void kess_mw::decr_input_window_size() {
  const int height = TConfig::GetInputHeight() - input_height_step;
  // A step that would go below the minimum stores the minimum. For example, at the minimum plus 5,
  // subtracting 12 would undershoot, so the minimum itself is stored.
  TConfig::SetInputHeight(std::max(height, character_config_min_input_height));
  resize();
  Refresh();
}

void kess_mw::incr_chan_window_size() {
  TConfig::SetChannelHeight(std::min(TConfig::GetChannelHeight() + channel_height_step, max_channel_height));
  // Unlike the input height handlers, this and decr_chan_window_size re-lay out the frame without
  // calling Refresh.
  resize();
}

void kess_mw::decr_chan_window_size() {
  TConfig::SetChannelHeight(std::max(TConfig::GetChannelHeight() - channel_height_step, min_channel_height));
  resize();
}
