// A button theme for tests whose every slot has a colour of its own:
// slot n is (n * 9, 255 - n * 9, n). It is the current button theme while
// the object lives; the theme before it comes back afterwards.
#pragma once

#include "kess_themes.h"

struct numbered_button_theme {
  kess_color slot[kess_button_theme_slots];
  kess_color* before;
  numbered_button_theme() : before(current_button_theme) {
    for (int i = 0; i < kess_button_theme_slots; i++) slot[i] = kess_color(i * 9, 255 - i * 9, i);
    current_button_theme = slot;
  }
  ~numbered_button_theme() { current_button_theme = before; }
  numbered_button_theme(const numbered_button_theme&) = delete;
  numbered_button_theme& operator=(const numbered_button_theme&) = delete;
};
