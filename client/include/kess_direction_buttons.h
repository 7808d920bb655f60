// The compass of eleven walking buttons: the eight directions, Out, Up and
// Down. The server's exit mask highlights the buttons of the room's exits;
// Out is always highlighted. A group of child buttons without a window of
// its own. GUI thread only.
#pragma once

#include "kess_button.h"
#include "kess_mw_layout.h"
#include "kess_transparent_window.h"

// Places of the eleven buttons (NW, N, NE, W, Out, E, SW, S, SE, Up, Down)
// for a compass whose top left corner is (x, y).
void kess_direction_layout(int x, int y, kess_rect out[11]);

class kess_direction_buttons : public kess_transparent_window {
 public:
  static constexpr int count = 11;

  kess_direction_buttons(wxWindow* parent, int id);

  // Labels and commands, all disabled, Out highlighted.
  void initial_setup();
  void enable();
  void disable();
  // Highlights exactly the buttons whose exit bit is set (Out is left alone).
  void enable(int exits);
  void resize() override;
  void show_handler(int shown) override;
  void change_theme() override;
  int get_min_xsize() const { return 97; }
  int get_min_ysize() const { return 130; }
  void place(const kess_rect& r) { SetSize(r.x, r.y, r.width, r.height); }

  kess_command_button* buttons[count];
};
