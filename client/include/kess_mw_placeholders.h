// Stand-ins for panels and dialogs that are not built yet.
//
// Each keeps its real name and the few operations the main frame calls, so
// the frame is complete and the layout places them; each is replaced by the
// real class when that is written (remove the stand-in from this file then).
#pragma once

#include <wx/window.h>

#include <string>

#include "kess_channel_window.h"
#include "kess_direction_buttons.h"
#include "kess_fkey_manager.h"
#include "kess_group_display.h"
#include "kess_hint_buttons.h"
#include "kess_mw_layout.h"
#include "kess_popup_manager.h"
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
  void start_newbie_demo_mode_flashing() {}
};

