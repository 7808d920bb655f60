// A button theme for tests whose every slot has a colour of its own:
// slot n is (n * 9, 255 - n * 9, n). It is in use while the object lives.
#pragma once

#include "kess_button.h"

struct numbered_button_theme {
  kess_color slot[26];
  numbered_button_theme() {
    for (int i = 0; i < 26; i++) slot[i] = kess_color(i * 9, 255 - i * 9, i);
    button_theme_in_use = slot;
  }
  ~numbered_button_theme() { button_theme_in_use = nullptr; }
};
