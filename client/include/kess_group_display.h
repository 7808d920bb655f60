// The group display: one row per member of the player's group with the
// name and small gauges for health, mana and movement. The "group" tag sends
// the whole list, one member a line:
//   <hp> <hp max> <mana> <mana max> <move> <move max> <name>
// A name marked "-name-" or ".name." is a companion with health and movement
// only; the '-' kind is set apart by a separator line. GUI thread only.
#pragma once

#include "buffer.h"
#include "kess_bitmap.h"
#include "kess_embedded_window.h"
#include "kess_mw_layout.h"

class hpbar_display_data {
 public:
  hpbar_display_data();

  // One member row in the rectangle; style 1 docked in the frame, 2 inside
  // the main display.
  void draw_hp_bars(kess_bitmap& b, int x, int y, int w, int h, int style);
  // One gauge; see the cases in the source.
  static void draw_bar(kess_bitmap& b, kess_color body, kess_color top, int value, int max, int x, int y, int w,
                       int h, int style, int inverted, int track);

  int hp, hp_max, mana, mana_max, move, move_max;
  int kind;  // 0 plain, 1 marked with '.', 2 marked with '-'
  Buffer name;
  hpbar_display_data* next;
};

// The filled columns of a w-pixel gauge at value of max: 64-bit, clamped to
// 0..w; a maximum below 1 counts as 1.
int kess_bar_fill(long long value, long long max, int w);

class kess_group_display : public kess_embedded_window {
 public:
  // The list never grows beyond this many members.
  static constexpr int max_members = 100;

  kess_group_display(wxWindow* parent, int id, const wxString& name);
  ~kess_group_display() override;

  // The "group" tag; 1 when the display's height changed.
  int update(const char* text);
  // One member line, or null for an empty or bad line.
  static hpbar_display_data* parse_update_line(const char* line);
  void reset();
  void change_button_font();
  int get_ysize() const;
  int reposition_window();
  int member_count() const;
  void set_display_mode(int mode) { display_mode = mode; }
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }

  void resize(int changed) override;
  void repaint_dc(kess_bitmap& b) override;

  int display_mode;  // 1 docked in the frame, 2 inside the main display
  hpbar_display_data* members;
  int tall_row_height;   // a plain member
  int short_row_height;  // a marked member

 private:
  void delete_members();
  void set_row_heights();
  void mouse_handler(wxMouseEvent& event);
  void focus_handler(wxFocusEvent& event);
};

// Shows text as the window's tooltip, or removes it for null; nothing
// changes while the same text stays.
void kess_set_panel_tooltip(wxWindow* w, const char* text);
