// The automap panel and its floating frame.
//
// kess_automap_display is a small framed window: a title strip with the area
// name ("Combat!" during a fight, "  Map  " while not logged in) above the map
// view. It lives docked in the main frame or inside kess_automap_frame; the
// main frame decides which and lays it out. It stays in the animation list
// for its whole life: each tick steps the map and its demonstration flash.
// GUI thread only.
#pragma once

#include <wx/event.h>

#include "buffer.h"
#include "kess_automap_renderer.h"
#include "kess_embedded_window.h"
#include "kess_frame.h"
#include "kess_mw_layout.h"

class kess_automap_display : public kess_embedded_window {
 public:
  static constexpr int title_height = 22;  // the title strip with its separator

  kess_automap_display(wxWindow* parent, int id, const wxString& name);

  void resize(int) override {}
  void repaint_dc(kess_bitmap& b) override;
  int animation_callback(int elapsed_ms) override;
  // Listed for good; idle while the map stands still and nothing flashes.
  bool animation_idle() const override {
    return !renderer.animating && frames_remaining <= 0 && frames_remaining == frame_shown;
  }

  // The panel's size from the view's: (V + 2) by (V + 23), the view at (1, 22).
  void recalc_size();
  void set_size(int n);
  void incr_size();
  void decr_size();
  // The size the panel asks for. (A frame stretches its only child to its
  // client area, so the current size of the floating panel is the frame's.)
  int get_x_size() const { return renderer.view_size + 2; }
  int get_y_size() const { return renderer.view_size + title_height + 1; }
  int get_cell_size() const { return renderer.cell_size; }
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }

  // On disconnect: no combat, no area name, an empty map.
  void full_clear();
  void set_combat_mode(const char* data);
  void clear_combat_mode(const char* data);
  void set_area_name(const char* text);
  // Sixteen frames of 200 ms, the border alternating white and black.
  void start_newbie_demo_mode_flashing();
  void change_theme() { repaint(); }
  void change_button_font() { repaint(); }
  void change_font() { repaint(); }

  kess_automap_renderer renderer;
  Buffer area_name;
  int combat;

 private:
  void focus_handler(wxFocusEvent& event);
};

// The floating window of an undocked automap; closing it switches the
// automap off.
class kess_automap_frame : public kess_frame {
 public:
  kess_automap_frame(wxWindow* parent, int id, const wxString& title);

 private:
  void close_handler(wxCloseEvent& event);
};
