// Stand-ins for panels and dialogs that are not built yet.
//
// Each keeps its real name and the few operations the main frame calls, so
// the frame is complete and the layout places them; each is replaced by the
// real class when that is written (remove the stand-in from this file then).
#pragma once

#include <wx/window.h>

#include <string>

#include "buffer.h"
#include "kess_mw_layout.h"

class kess_ansi_display;
class kess_font;

// A plain child window that takes its place in the layout.
class kess_placeholder_panel : public wxWindow {
 public:
  kess_placeholder_panel(wxWindow* parent, int id, const char* name)
      : wxWindow(parent, id, wxDefaultPosition, wxSize(1, 1), 0, name) {}
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }
  void repaint() { Refresh(false); }
  void change_theme() {}
  void change_button_font() {}
  void change_font() {}
  void reset() {}
};

class kess_group_display : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  int get_ysize() const { return 120; }
  int member_count() const { return 0; }
  void set_display_mode(int mode) { display_mode = mode; }
  // The "group" tag: one line per member.
  void update(const char* data) { (void)data; }
  int display_mode = 2;
};

// The values of the "hp", "enemyhp" and "xpp" tags are written straight into
// these fields by the main frame.
class kess_status_display : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  void reset() {
    hp = mana = move = -1;
    hp_max = mana_max = move_max = 1;
    enemy_percent = -1;
    enemy_name.clear();
    enemy_name.add("(no enemy)");
    for (int& v : exp_values) v = 0;
    Hide();
  }
  // The experience values from largest to smallest.
  void sort_exp_array() {
    for (int i = 0; i < 7; i++)
      for (int j = i + 1; j < 8; j++)
        if (exp_values[j] > exp_values[i]) {
          const int t = exp_values[i];
          exp_values[i] = exp_values[j];
          exp_values[j] = t;
        }
  }
  int border_flags = 0;
  int show_hp = 0, show_experience = 0, show_enemy = 0;
  int hp = -1, hp_max = 1, mana = -1, mana_max = 1, move = -1, move_max = 1;
  int exp_values[8] = {};
  Buffer enemy_name{"(no enemy)"};
  int enemy_percent = -1;
};

// The sky picture inside the status bar.
struct kess_sky_bar_placeholder {
  bool Show(bool on = true) {
    shown = on;
    return true;
  }
  bool IsShown() const { return shown; }
  bool shown = false;
};

class kess_status_bar : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  // The round trip of a ping in milliseconds.
  void record_ping_time(int ms) { last_ping_time = ms; }
  void update_sky_display(const char* text) { (void)text; }
  void update_icon_display(const char* text) { (void)text; }
  kess_sky_bar_placeholder sky_bar;
  int last_ping_time = -1;
};

class kess_direction_buttons : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  int get_min_xsize() const { return 108; }
  int get_min_ysize() const { return 108; }
  void initial_setup() {}
  // All eleven buttons on or off.
  void enable() { enabled = 1; }
  void disable() { enabled = 0; }
  // Highlights the buttons of the exits in the mask.
  void enable(int exits) { highlighted = exits; }
  int enabled = 0;
  int highlighted = 0;
};

class kess_hint_buttons : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  void disable_cmd_buttons() {}
  void enable_disconnected_buttons() {}
  void clear() {}
  // A "b<number>" tag.
  void setup_button(const char* tag, const char* data) { (void)tag, (void)data; }
};

class kess_fkey_manager : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  int calc_min_xsize(int height) const { return 12 * height; }
  void enable_buttons(bool on) { enabled = on; }
  // A "bf<number>" tag.
  void setup_button(const char* tag, const char* data) { (void)tag, (void)data; }
  bool enabled = false;
};

class kess_popup_manager : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  void clear() {}
  void save_positions() {}
  // The "window_create" tag.
  void create_window(const char* data) { (void)data; }
  // The display of the popup window of that name, or null.
  kess_ansi_display* find_display(const char* name) {
    (void)name;
    return nullptr;
  }
};

class kess_channel_window : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  void clear_changed_flags() {}
  void update_changed_displays() {}
  void clear() {}
  int current_channel_scrolling_enabled() { return 1; }
  void set_current_channel_scrolling(int) {}
  void clear_mouse_selection() {}
  // "chdiv" and "chudiv": the channel that diverted text goes to.
  void set_divert_channel(const char* name) { (void)name; }
  void clear_divert_channel() {}
  void display_socket_data(const char* text, int len) { (void)text, (void)len; }
};
