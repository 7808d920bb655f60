// kess_transparent_window: rectangle and visibility of a group of controls.
#include "kess_transparent_window.h"

// Starts at (0, 0), 10 by 10 and shown.
kess_transparent_window::kess_transparent_window(wxWindow* parent)
    : x(0), y(0), width(10), height(10), shown(1), parent(parent) {}

kess_transparent_window::~kess_transparent_window() = default;

// Stores the new rectangle before resize, so the handler sees it.
void kess_transparent_window::SetSize(int new_x, int new_y, int w, int h) {
  x = new_x;
  y = new_y;
  width = w;
  height = h;
  resize();
}

// Stores the flag, then passes it to show_handler.
void kess_transparent_window::Show(int new_shown) {
  shown = new_shown;
  show_handler(new_shown);
}
