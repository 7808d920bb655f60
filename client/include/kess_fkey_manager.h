// The row of eight function-key buttons, F1 to F8. The server sets their
// labels with the tags "bf1".."bf8"; a click while logged in sends "f01"..
// "f08" to the server without echo. kess_fkey_manager is the group without
// a window of its own; kess_fkey_button one button. GUI thread only.
#pragma once

#include <cstddef>

#include "kess_button.h"
#include "kess_mw_layout.h"
#include "kess_transparent_window.h"

// How many leading characters of a text fit on the button.
typedef int (*kess_fit_function)(const char* text, void* ctx);

// Breaks a label into the two display lines of a button on which fit() tells
// how much of a text fits. Each line holds at most 254 characters.
void kess_fkey_break_label(const char* label, kess_fit_function fit, void* ctx, char line1[256], char line2[256]);

// One function-key tag, read without a display.
struct kess_fkey_tag {
  enum kind_t { bogus, ignored, button } kind;
  int number;
  char label[kess_button::label_max + 1];  // the first non-empty line
};
kess_fkey_tag kess_parse_fkey_tag(const char* tag, const char* data);

// Places of the eight square buttons in a row of the given height.
void kess_fkey_layout(int x, int y, int height, kess_rect out[8]);

class kess_fkey_button : public kess_image_button {
 public:
  kess_fkey_button(wxWindow* parent, int number);

  void setup(const char* label, int active);
  void clear() { setup(nullptr, 0); }
  void set_enable(int active);
  void resize(int changed) override;
  void redraw_bitmaps();
  // The legend "F<n>" in white at (2, 2); returns its height + 1.
  int draw_button_fkey_string(kess_bitmap& b);
  // The two lines from y in c.
  void draw_button_text(kess_bitmap& b, int y, const kess_color& c);

  char label[kess_button::label_max + 1];
  char command[8];  // "f01".."f08"
  int active;       // in use and logged in: the label is drawn
  int number;       // 1..8, also the window id
  char legend[8];   // "F1".."F8"
  char line1[256], line2[256];

 private:
  void construct_formatted_display_string();
  void button_handler(wxCommandEvent& event);
};

class kess_fkey_manager : public kess_transparent_window {
 public:
  static constexpr int count = 8;

  kess_fkey_manager(wxWindow* parent, int id);

  void setup_button(const char* tag, const char* data);
  void enable_buttons(bool on);
  void clear_buttons();
  void show_handler(int shown) override;
  void change_theme() override;
  void resize() override;
  int calc_min_xsize(int height) const { return 8 * height - 10; }
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }

  kess_fkey_button* buttons[count];
};
