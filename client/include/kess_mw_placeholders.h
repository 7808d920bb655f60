// Stand-ins for panels and dialogs that are not built yet.
//
// Each keeps its real name and the few operations the main frame calls, so
// the frame is complete and the layout places them; each is replaced by the
// real class when that is written (remove the stand-in from this file then).
#pragma once

#include <wx/dialog.h>
#include <wx/window.h>

#include <string>

#include "kess_mw_layout.h"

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
  int display_mode = 2;
};

class kess_status_display : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  int border_flags = 0;
  int show_hp = 0, show_experience = 0, show_enemy = 0;
};

class kess_status_bar : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
};

class kess_direction_buttons : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  int get_min_xsize() const { return 108; }
  int get_min_ysize() const { return 108; }
  void initial_setup() {}
  void disable() {}
};

class kess_hint_buttons : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  void disable_cmd_buttons() {}
  void enable_disconnected_buttons() {}
};

class kess_fkey_manager : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  int calc_min_xsize(int height) const { return 12 * height; }
  void enable_buttons(bool on) { enabled = on; }
  bool enabled = false;
};

class kess_popup_manager : public kess_placeholder_panel {
 public:
  using kess_placeholder_panel::kess_placeholder_panel;
  void clear() {}
  void save_positions() {}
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
};

// The exit and disconnect dialogs: built hidden, raised by the exit decision.
class kess_placeholder_dialog : public wxDialog {
 public:
  kess_placeholder_dialog(wxWindow* parent, int id, const char* title) : wxDialog(parent, id, title) {}
};
class kess_newbie_quit_dialog : public kess_placeholder_dialog {
  using kess_placeholder_dialog::kess_placeholder_dialog;
};
class kess_save_quit_dialog : public kess_placeholder_dialog {
  using kess_placeholder_dialog::kess_placeholder_dialog;
};
class kess_pgm_exit_dialog : public kess_placeholder_dialog {
  using kess_placeholder_dialog::kess_placeholder_dialog;
};
class kess_newbie_disconnect_dialog : public kess_placeholder_dialog {
  using kess_placeholder_dialog::kess_placeholder_dialog;
};
class kess_disconnect_dialog : public kess_placeholder_dialog {
  using kess_placeholder_dialog::kess_placeholder_dialog;
};
