// Terminal colours: the four palettes, SGR values and the colour lookup.
#pragma once

// Attribute bits of a terminal colour.
enum kess_ansi_attribute {
  KESS_ANSI_BLINK = 2,  // no visible effect
  KESS_ANSI_BOLD = 4,   // bright colours
  KESS_ANSI_DIM = 8,
  KESS_ANSI_REVERSE = 16,
};

// Colour codes: 0 default, 49 red, 50 green, 51 yellow, 52 blue, 53 purple,
// 54 cyan, 55 white (the SGR digits read in base 16, see kess_ansi_parser.h).
enum kess_ansi_color_code {
  KESS_ANSI_DEFAULT = 0,
  KESS_ANSI_RED = 49,
  KESS_ANSI_GREEN = 50,
  KESS_ANSI_YELLOW = 51,
  KESS_ANSI_BLUE = 52,
  KESS_ANSI_PURPLE = 53,
  KESS_ANSI_CYAN = 54,
  KESS_ANSI_WHITE = 55,
};

// 0xRRGGBB for white, red, yellow, green, cyan, blue, purple, default, each
// as (dim, normal, bright).
extern const int ansi_color_default[24];
extern const int ansi_color_bright[24];
extern const int ansi_color_zmud[24];
extern const int ansi_color_gmud[24];
// The palette for text that arrives from now on.
extern const int* ansi_palette;

// Applies one SGR value to the attributes and colour code. Returns 0 for a
// value that has no meaning here (nothing changed).
int kess_ansi_apply_sgr(int value, int* attributes, int* color_code);

// The colour of a colour code under attributes (bold wins over dim). Returns 0
// for an unknown colour code (rgb unchanged).
int kess_ansi_palette_rgb(const int* palette, int color_code, int attributes, int* rgb);
