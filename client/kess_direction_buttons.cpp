// The compass of walking buttons.
#include "kess_direction_buttons.h"

namespace {

struct direction {
  const char* label;
  const char* command;
  int exit_bit;  // 0: always highlighted
};

// Clockwise from north the exits are bits 1, 2, 4 .. 128; up 256, down 512.
const direction directions[kess_direction_buttons::count] = {
    {"NW", "nwest", 128}, {"N", "north", 1},   {"NE", "neast", 2},   {"W", "west", 64},
    {"Out", "out", 0},    {"E", "east", 4},    {"SW", "swest", 32},  {"S", "south", 16},
    {"SE", "seast", 8},   {"Up", "up", 256},   {"Down", "down", 512},
};

}  // namespace

// Lays out a 3x3 grid of 31-pixel squares on a 33-pixel pitch, starting one pitch below y, with
// Down and Up sharing the top row. For x=10, y=20 the centre Out button (index 4) lands at (43,
// 86).
void kess_direction_layout(int x, int y, kess_rect out[11]) {
  for (int row = 0; row < 3; row++)
    for (int column = 0; column < 3; column++) out[row * 3 + column] = {x + 33 * column, y + 33 + 33 * row, 31, 31};
  out[9] = {x + 49, y, 48, 31};  // Up
  out[10] = {x, y, 48, 31};      // Down
}

kess_direction_buttons::kess_direction_buttons(wxWindow* parent, int id) : kess_transparent_window(parent) {
  (void)id;
  // Each button is created as a child of the parent window, not of this window.
  for (kess_command_button*& b : buttons) b = new kess_command_button(parent);
}

void kess_direction_buttons::initial_setup() {
  for (int i = 0; i < count; i++) buttons[i]->setup(directions[i].label, directions[i].command, 0);
  // Out has exit bit 0, so enable(exits) never changes it; it is highlighted once here.
  buttons[4]->highlight(1);
  disable();
}

void kess_direction_buttons::enable() {
  for (kess_command_button* b : buttons) b->set_enabled(1);
}

void kess_direction_buttons::disable() {
  for (kess_command_button* b : buttons) b->set_enabled(0);
}

// Changes highlighting only, not the enabled state. For exits 0x105 (1 | 4 | 256), N, E and Up are
// highlighted and every other direction with a bit is cleared.
void kess_direction_buttons::enable(int exits) {
  for (int i = 0; i < count; i++)
    if (directions[i].exit_bit) buttons[i]->highlight((exits & directions[i].exit_bit) ? 1 : 0);
}

void kess_direction_buttons::resize() {
  kess_rect places[count];
  kess_direction_layout(x, y, places);
  for (int i = 0; i < count; i++) buttons[i]->SetSize(places[i].x, places[i].y, places[i].width, places[i].height);
}

void kess_direction_buttons::show_handler(int on) {
  // Layout is redone only for on == 1; any other nonzero value shows the buttons without moving
  // them.
  if (on == 1) resize();
  for (kess_command_button* b : buttons) b->Show(on != 0);
}

void kess_direction_buttons::change_theme() {
  for (kess_command_button* b : buttons) b->redraw_bitmaps();
}
