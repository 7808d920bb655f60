// The column of up to twelve hint buttons beside the main display. The game
// server fills them with suggested commands (tags "b1".."b12": a label line,
// then the command) and empties them ("bclear"); while offline the column
// offers Connect and Quit. A server-defined command is only ever sent to the
// server as a plain line. A group of child buttons without a window of its
// own; the buttons live as long as the parent window. GUI thread only.
#pragma once

#include "kess_button.h"
#include "kess_mw_layout.h"
#include "kess_transparent_window.h"

// One hint-button tag, read without a display.
struct kess_hint_tag {
  enum kind_t { bogus, ignored, button } kind;
  int number;                                       // as read after the "b"
  char label[kess_button::label_max + 1];           // up to the first newline
  char command[kess_button::label_max + 1];         // everything after it
};
kess_hint_tag kess_parse_hint_tag(const char* tag, const char* data);

// Places of the present buttons in a column starting at (x, y): each run of
// present buttons starts 16 pixels lower; each button is 97 by 26 with 33
// pixels from one top to the next. Absent buttons get no place (width 0).
void kess_hint_layout(const int present[12], int x, int y, kess_rect out[12]);

class kess_hint_buttons : public kess_transparent_window {
 public:
  static constexpr int count = 12;

  kess_hint_buttons(wxWindow* parent, int id);

  void setup_button(const char* tag, const char* data);
  void clear();
  void disable_cmd_buttons();
  void enable_disconnected_buttons();
  void resize() override;
  void resize_lower() { resize(); }
  void show_handler(int shown) override;
  void change_theme() override;
  void start_newbie_demo_mode_flashing();
  int get_min_xsize() const { return 97; }
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }

  kess_command_button* buttons[count];
};
