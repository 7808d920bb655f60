// The status display: large gauges for the player's health, mana and
// movement, the current enemy's health and the experience towards the next
// level, with labels that get shorter as the panel narrows, or a compact
// one-row form. The tag handlers write the values straight into the fields
// and ask for a repaint. kess_status_display_base is shared with the status
// bar: border, flashing and the large-bar painter. GUI thread only.
#pragma once

#include "buffer.h"
#include "kess_embedded_window.h"
#include "kess_mw_layout.h"

class kess_status_display_base : public kess_embedded_window {
 public:
  kess_status_display_base(wxWindow* parent, int id, const wxString& name);

  void change_theme() { repaint(); }
  void change_button_font();
  void start_newbie_demo_mode_flashing();
  int animation_callback(int elapsed_ms) override;
  // The strong border on the sides in border_flags; blinking while flashing.
  void draw_bottom_mode_border(kess_bitmap& b, int w, int h);
  // A gauge of w inner columns between two white columns with a white middle
  // line; fill > 0 grows from the left, fill < 0 from the right.
  static void draw_large_bar(kess_bitmap& b, int x, int y, int w, int h, int fill, kess_color body, kess_color edge);
  static void draw_large_bar_bounds(kess_bitmap& b, int x, int y, int w, int h);
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }

  int display_mode;  // 0 large gauges; 1 and 2 the compact forms
  int border_flags;  // sides of the strong border, 0 for none

 protected:
  void bind_mouse_events();
  virtual void mouse_handler(wxMouseEvent& event) = 0;

 private:
  void focus_handler(wxFocusEvent& event);
};

// Where the parts of the large form go.
struct kess_status_layout {
  int label_set = 0;  // 0..2 label texts of falling length, 3 none
  int label_y = 0;
  int hp_x = 0, mana_x = 0, move_x = 0;
  int bar_height = 0, bar_width = 0;
  int bar_y = 0;
  int exp_x = 0;
  int top_y = 0;
  int top_label_y = 0;
};

// Measures text in the label font.
typedef void (*kess_measure_function)(const char* text, int* w, int* h, void* ctx);

// The large form's layout for a W by H panel; fields the case does not set
// keep their values.
void kess_compute_status_layout(kess_status_layout* l, int W, int H, int hp_on, int exp_on, int enemy_on,
                                kess_measure_function measure, void* ctx);

class kess_status_display : public kess_status_display_base {
 public:
  kess_status_display(wxWindow* parent, int id, const wxString& name);

  virtual void set_display_mode(int mode) { display_mode = mode; }
  virtual void reset();
  // Largest experience fraction first.
  void sort_exp_array();
  void resize(int changed) override;
  void repaint_dc(kess_bitmap& b) override;

  int hp, hp_max, mana, mana_max, move, move_max;
  int show_hp;          // own three gauges
  int show_experience;  // experience gauge
  int show_enemy;       // enemy gauge
  int exp_values[8];    // thousandths, descending
  Buffer enemy_name;
  int enemy_percent;  // 0..100, -1 without an enemy
  kess_status_layout layout;

 private:
  void mouse_handler(wxMouseEvent& event) override;
  void draw_own_gauges(kess_bitmap& b);
  void draw_experience(kess_bitmap& b);
};
