// Colour themes: nine button themes of 26 colours each, from which buttons
// and several panels draw themselves, and nine background themes of three
// shades (brightest first) for the main frame's background patterns.
//
// Each setting names a theme by its code: 0 yellow, 1 blue, 2 red, 40 brown,
// 50 yellow-green, 60 green, 70 cyan, 80 purple, 90 grey; any other code
// means blue. GUI thread only.
#pragma once

#include "kess_color.h"

constexpr int kess_button_theme_slots = 26;
constexpr int kess_background_theme_slots = 3;

// Each points at its theme's colours, built once at start-up and never freed.
extern kess_color* button_theme_red;
extern kess_color* button_theme_brown;
extern kess_color* button_theme_yellow;
extern kess_color* button_theme_ygreen;
extern kess_color* button_theme_green;
extern kess_color* button_theme_cyan;
extern kess_color* button_theme_blue;
extern kess_color* button_theme_purple;
extern kess_color* button_theme_grey;
// The button theme in use (26 colours); null before the first switch.
extern kess_color* current_button_theme;

extern kess_color* background_theme_red;
extern kess_color* background_theme_brown;
extern kess_color* background_theme_yellow;
extern kess_color* background_theme_ygreen;
extern kess_color* background_theme_green;
extern kess_color* background_theme_cyan;
extern kess_color* background_theme_blue;
extern kess_color* background_theme_purple;
extern kess_color* background_theme_grey;
// The background theme in use (3 colours); null before the first switch.
extern kess_color* current_background_theme;

void theme_setup_buttons_red();
void theme_setup_buttons_brown();
void theme_setup_buttons_yellow();
void theme_setup_buttons_ygreen();
void theme_setup_buttons_green();
void theme_setup_buttons_cyan();
void theme_setup_buttons_blue();
void theme_setup_buttons_purple();
void theme_setup_buttons_grey();
void theme_setup_backgrounds();

// Builds all eighteen themes; called once at start-up before the settings load.
void initialize_themes();
// The current themes follow the button colour and background colour settings.
void switch_background_theme();
void switch_button_theme();
void reset_theme();

// The button or background theme a colour code names (blue for an unknown
// code); null while the themes are not built.
kess_color* button_theme_for_code(int code);
kess_color* background_theme_for_code(int code);
