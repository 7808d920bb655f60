// Popups: server-defined text windows. The "window_create" tag makes a
// floating window (kess_popup_window), a toggle button on the popup bar along
// the bottom of the main frame (or, for "menuonly" popups, only an item of
// the "&Popups" menu) and remembers the window's place per character. Opening
// tells the server "tqlwindow open NAME" and sends the popup's refresh
// command; closing sends "tqlwindow close NAME". Names are cut to 99
// characters everywhere, and a session holds at most 64 popups. GUI thread
// only.
#pragma once

#include "kess_button.h"
#include "kess_mw_layout.h"
#include "kess_popup_parse.h"
#include "kess_transparent_window.h"

class kess_ansi_display;
class kess_font;
class kess_popup_window;

// Menu ids: the popup items, the placeholder and the reset item.
constexpr int kess_popup_menu_first_id = 94;
constexpr int kess_popup_menu_items = 16;
constexpr int kess_popup_menu_placeholder_id = 110;
constexpr int kess_popup_menu_reset_id = 111;

// The menu label of a popup name: '&' doubled, control characters (a tab
// would add a shortcut key) as blanks.
wxString kess_popup_menu_label(const char* name);

// A popup's toggle button; it owns the popup's window.
class kess_popup_button : public kess_button {
 public:
  kess_popup_button(wxWindow* parent, kess_popup_window* window);
  // Deletes the window.
  ~kess_popup_button() override;

  // Opens or closes the window.
  void toggle_state();
  void close_window();
  // The window is being deleted.
  void unlink_window(kess_popup_window* w);
  void change_window_font(kess_font* font);
  void change_theme();

  kess_popup_window* window;
  kess_popup_button* next;
  int menu_id;  // its item in the "&Popups" menu, 0 when it has none

 private:
  void clicked_handler(wxCommandEvent& event);
};

class kess_popup_manager : public kess_transparent_window {
 public:
  static constexpr int max_popups = 64;

  kess_popup_manager(wxWindow* parent, int id);
  // Deletes every popup without saving places.
  ~kess_popup_manager() override;

  void create_window(const char* data);
  kess_popup_window* find_window(const char* name);
  kess_ansi_display* find_display(const char* name);
  // 1 is the newest bar button; the menu-only buttons count after the bar's.
  void toggle_window(int index);
  // Saves the places, deletes every popup and empties the menu.
  void clear();
  void save_positions();
  void reset_positions();
  void resize() override;
  void show_handler(int shown) override;
  void change_theme() override;
  void change_button_font();
  void change_font(kess_font* font);
  void change_font();
  void start_newbie_demo_mode_flashing();
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }
  // The popup of a menu item (94..109), or null.
  kess_popup_button* menu_item_button(int id) const;
  int popup_count() const { return count; }

  kess_popup_button* bar_buttons;   // newest first
  kess_popup_button* menu_buttons;  // "menuonly" popups, newest first
  kess_popup_button* menu_item_buttons[kess_popup_menu_items];  // by menu id - 94

 private:
  kess_popup_button* find_button(const char* name);
  void delete_list(kess_popup_button** head);
  int count;
};
