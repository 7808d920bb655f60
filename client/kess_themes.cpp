// Colour themes: the eighteen fixed colour sets and the switch between them.
#include "kess_themes.h"

#include "kess_debug_log.h"
#include "tconfig.h"

// Each points to an array of kess_button_theme_slots colours once setup_button_theme has built it,
// and is null before that; current_button_theme is set by switch_button_theme to one of them, or
// to null when neither its theme nor blue is built.
kess_color* button_theme_red = nullptr;
kess_color* button_theme_brown = nullptr;
kess_color* button_theme_yellow = nullptr;
kess_color* button_theme_ygreen = nullptr;
kess_color* button_theme_green = nullptr;
kess_color* button_theme_cyan = nullptr;
kess_color* button_theme_blue = nullptr;
kess_color* button_theme_purple = nullptr;
kess_color* button_theme_grey = nullptr;
kess_color* current_button_theme = nullptr;

// Same for backgrounds, with kess_background_theme_slots shades each, built by
// theme_setup_backgrounds and chosen by switch_background_theme.
kess_color* background_theme_red = nullptr;
kess_color* background_theme_brown = nullptr;
kess_color* background_theme_yellow = nullptr;
kess_color* background_theme_ygreen = nullptr;
kess_color* background_theme_green = nullptr;
kess_color* background_theme_cyan = nullptr;
kess_color* background_theme_blue = nullptr;
kess_color* background_theme_purple = nullptr;
kess_color* background_theme_grey = nullptr;
kess_color* current_background_theme = nullptr;

namespace {

// Columns of the tables below.
enum theme_column { red, brown, yellow, ygreen, green, cyan, blue, purple, grey, column_count };

// Button colours by slot, one column per theme.
constexpr kess_color button_slots[kess_button_theme_slots][column_count] = {
    {{192, 0, 0}, {160, 96, 64}, {192, 192, 0}, {144, 192, 0}, {0, 192, 0}, {48, 144, 192}, {48, 48, 192}, {192, 96, 192}, {192, 192, 192}},  // 0
    {{192, 0, 0}, {160, 96, 64}, {192, 192, 0}, {144, 192, 0}, {0, 192, 0}, {48, 144, 192}, {48, 48, 192}, {192, 96, 192}, {192, 192, 192}},  // 1
    {{255, 192, 0}, {160, 96, 64}, {255, 255, 0}, {192, 255, 0}, {128, 255, 128}, {64, 192, 255}, {64, 64, 255}, {255, 192, 255}, {192, 192, 192}},  // 2
    {{80, 0, 0}, {80, 48, 32}, {96, 96, 96}, {72, 96, 0}, {0, 80, 0}, {0, 64, 80}, {0, 0, 80}, {80, 0, 80}, {80, 80, 80}},  // 3
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}},  // 4
    {{96, 96, 96}, {96, 96, 96}, {192, 192, 0}, {144, 192, 0}, {48, 96, 48}, {48, 144, 192}, {48, 48, 192}, {96, 48, 96}, {128, 128, 128}},  // 5
    {{64, 0, 0}, {64, 48, 32}, {64, 64, 64}, {48, 64, 0}, {0, 64, 0}, {0, 48, 64}, {0, 0, 64}, {64, 0, 64}, {64, 64, 64}},  // 6
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}},  // 7
    {{128, 96, 0}, {128, 96, 64}, {192, 192, 0}, {144, 192, 0}, {0, 128, 0}, {32, 96, 128}, {32, 32, 128}, {128, 64, 128}, {96, 96, 96}},  // 8
    {{48, 0, 0}, {48, 32, 16}, {48, 48, 48}, {32, 48, 0}, {0, 48, 0}, {0, 32, 48}, {0, 0, 48}, {48, 0, 48}, {48, 48, 48}},  // 9
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}},  // 10
    {{128, 128, 128}, {128, 128, 128}, {255, 255, 0}, {192, 255, 0}, {64, 128, 64}, {64, 192, 255}, {64, 64, 255}, {128, 64, 128}, {128, 128, 128}},  // 11
    {{64, 0, 0}, {64, 48, 32}, {64, 64, 64}, {48, 64, 0}, {0, 64, 0}, {0, 48, 64}, {0, 0, 64}, {64, 0, 64}, {64, 64, 64}},  // 12
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}},  // 13
    {{64, 64, 64}, {64, 64, 64}, {128, 128, 0}, {96, 128, 0}, {32, 64, 32}, {0, 96, 128}, {0, 0, 128}, {64, 32, 64}, {64, 64, 64}},  // 14
    {{48, 0, 0}, {48, 32, 16}, {48, 48, 48}, {32, 48, 0}, {0, 48, 0}, {0, 32, 48}, {0, 0, 48}, {48, 0, 48}, {32, 32, 32}},  // 15
    {{192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {192, 192, 192}, {192, 192, 192}},  // 16
    {{128, 128, 128}, {128, 128, 128}, {255, 255, 0}, {192, 255, 0}, {64, 128, 64}, {0, 192, 255}, {0, 0, 255}, {128, 64, 128}, {128, 128, 128}},  // 17
    {{48, 0, 0}, {48, 32, 16}, {48, 48, 48}, {32, 48, 0}, {0, 48, 0}, {0, 32, 48}, {0, 0, 48}, {48, 0, 48}, {48, 48, 48}},  // 18
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}},  // 19
    {{96, 96, 96}, {96, 96, 96}, {192, 192, 0}, {144, 192, 0}, {48, 96, 48}, {0, 144, 192}, {0, 0, 192}, {96, 48, 96}, {96, 96, 96}},  // 20
    {{32, 0, 0}, {32, 24, 16}, {32, 32, 32}, {16, 32, 0}, {0, 32, 0}, {0, 24, 32}, {0, 0, 32}, {32, 0, 32}, {32, 32, 32}},  // 21
    {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 255}, {255, 255, 0}, {255, 255, 255}, {255, 255, 255}},  // 22
    {{48, 48, 48}, {48, 48, 48}, {96, 96, 48}, {72, 96, 48}, {24, 48, 24}, {24, 72, 96}, {24, 24, 96}, {48, 24, 48}, {64, 64, 64}},  // 23
    {{32, 0, 0}, {32, 24, 16}, {32, 32, 32}, {16, 32, 0}, {0, 32, 0}, {0, 24, 32}, {0, 0, 32}, {32, 0, 32}, {32, 32, 32}},  // 24
    {{96, 96, 96}, {96, 96, 96}, {96, 96, 96}, {96, 96, 96}, {96, 96, 96}, {96, 96, 96}, {96, 96, 96}, {96, 96, 96}, {96, 96, 96}},  // 25
};

// Background shades by theme, brightest first.
constexpr kess_color background_shades[column_count][kess_background_theme_slots] = {
    {{80, 0, 0}, {56, 0, 0}, {32, 0, 0}},        // red
    {{80, 32, 16}, {56, 24, 16}, {32, 16, 8}},   // brown
    {{80, 80, 0}, {56, 56, 0}, {32, 32, 0}},     // yellow
    {{48, 80, 0}, {32, 56, 0}, {16, 32, 0}},     // ygreen
    {{0, 80, 0}, {0, 48, 0}, {0, 32, 0}},        // green
    {{0, 56, 80}, {0, 40, 64}, {0, 24, 48}},     // cyan
    {{0, 0, 96}, {0, 0, 64}, {0, 0, 32}},        // blue
    {{80, 0, 80}, {56, 0, 56}, {32, 0, 32}},     // purple
    {{64, 64, 64}, {32, 32, 32}, {16, 16, 16}},  // grey
};

// Map a theme_column to the address of its global, so setup and lookup share one index; the order
// must follow theme_column, or a theme lands in the wrong global.
kess_color** const button_globals[column_count] = {
    &button_theme_red,  &button_theme_brown, &button_theme_yellow, &button_theme_ygreen, &button_theme_green,
    &button_theme_cyan, &button_theme_blue,  &button_theme_purple, &button_theme_grey};
// The background globals, in the same theme_column order.
kess_color** const background_globals[column_count] = {
    &background_theme_red,  &background_theme_brown, &background_theme_yellow,
    &background_theme_ygreen, &background_theme_green, &background_theme_cyan,
    &background_theme_blue, &background_theme_purple, &background_theme_grey};

// Built once; a second call keeps the records the drawing code may hold.
void setup_button_theme(theme_column column) {
  // A reference into the global, so the assignment below sets the global itself.
  kess_color*& theme = *button_globals[column];
  if (theme) return;
  theme = new kess_color[kess_button_theme_slots];
  // button_slots is slot-major, so each theme takes its own column from every row: slot 4 is (255,
  // 255, 255) for red and (255, 255, 0) for blue.
  for (int slot = 0; slot < kess_button_theme_slots; slot++) theme[slot] = button_slots[slot][column];
}

// Maps a configured code to a column: 2 gives red and 40 brown, while any code not listed, such as
// 1 or 35, falls back to blue.
theme_column column_for_code(int code) {
  switch (code) {
    case 0: return yellow;
    case 2: return red;
    case 40: return brown;
    case 50: return ygreen;
    case 60: return green;
    case 70: return cyan;
    case 80: return purple;
    case 90: return grey;
    default: return blue;
  }
}

}  // namespace

// Each builds one button theme from its column; a theme already built is left as it is, so
// repeated calls are harmless.
void theme_setup_buttons_red() { setup_button_theme(red); }
void theme_setup_buttons_brown() { setup_button_theme(brown); }
void theme_setup_buttons_yellow() { setup_button_theme(yellow); }
void theme_setup_buttons_ygreen() { setup_button_theme(ygreen); }
void theme_setup_buttons_green() { setup_button_theme(green); }
void theme_setup_buttons_cyan() { setup_button_theme(cyan); }
void theme_setup_buttons_blue() { setup_button_theme(blue); }
void theme_setup_buttons_purple() { setup_button_theme(purple); }
void theme_setup_buttons_grey() { setup_button_theme(grey); }

// Builds all nine background arrays, skipping any already built; background_shades is theme-major,
// so each row is copied in slot order as it stands.
void theme_setup_backgrounds() {
  for (int column = 0; column < column_count; column++) {
    kess_color*& theme = *background_globals[column];
    if (theme) continue;
    theme = new kess_color[kess_background_theme_slots];
    for (int slot = 0; slot < kess_background_theme_slots; slot++) theme[slot] = background_shades[column][slot];
  }
}

// Builds every button theme and all backgrounds; calling it again changes nothing, as each step
// skips arrays already built.
void initialize_themes() {
  theme_setup_buttons_red();
  theme_setup_buttons_brown();
  theme_setup_buttons_yellow();
  theme_setup_buttons_ygreen();
  theme_setup_buttons_green();
  theme_setup_buttons_cyan();
  theme_setup_buttons_blue();
  theme_setup_buttons_purple();
  theme_setup_buttons_grey();
  theme_setup_backgrounds();
}

// These return null for a theme not yet built, which switch_theme then replaces with blue.
kess_color* button_theme_for_code(int code) { return *button_globals[column_for_code(code)]; }
kess_color* background_theme_for_code(int code) { return *background_globals[column_for_code(code)]; }

namespace {

// Makes *current the theme of the code, or blue (with a note) when that
// theme is missing.
void switch_theme(kess_color** current, kess_color* found, kess_color* blue, const char* function, int code) {
  *current = found;
  // A null found, from a theme not yet built, falls back to blue; if blue is not built either,
  // *current ends null.
  if (found) return;
  *current = blue;
  KESS_LOG(2, "Error in %s() - null theme for index %d.\n", function, code);
}

}  // namespace

// Reads the background code from TConfig and falls back to background_theme_blue.
void switch_background_theme() {
  const int code = TConfig::GetBackgroundColor();
  switch_theme(&current_background_theme, background_theme_for_code(code), background_theme_blue,
               "switch_background_theme", code);
}

// Same for buttons, from the button theme setting, falling back to button_theme_blue.
void switch_button_theme() {
  const int code = TConfig::GetButtonTheme();
  switch_theme(&current_button_theme, button_theme_for_code(code), button_theme_blue, "switch_button_theme", code);
}

// Sets both current themes from the settings, background first; before initialize_themes both come
// out null.
void reset_theme() {
  switch_background_theme();
  switch_button_theme();
}
