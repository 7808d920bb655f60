// Stand-ins for panels and dialogs that are not built yet.
//
// Each keeps its real name and the few operations the main frame calls, so
// the frame is complete and the layout places them; each is replaced by the
// real class when that is written (remove the stand-in from this file then).
#pragma once

#include <wx/window.h>

#include <string>

#include "kess_direction_buttons.h"
#include "kess_fkey_manager.h"
#include "kess_group_display.h"
#include "kess_hint_buttons.h"
#include "kess_mw_layout.h"
#include "kess_status_bar.h"
#include "kess_status_display.h"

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
