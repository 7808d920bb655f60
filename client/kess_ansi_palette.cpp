// Terminal palettes and SGR values.
#include "kess_ansi_palette.h"

// Each row holds the dim, plain and bold shades of one colour, in the order kess_ansi_palette_rgb
// picks them: column 0 when DIM is set, 2 when BOLD is set, else 1. The last row serves
// KESS_ANSI_DEFAULT; the other tables share this layout.
const int ansi_color_default[24] = {
    0x606060, 0xa0a0a0, 0xffffff,  // white
    0x550000, 0xaa0000, 0xff5555,  // red
    0x774000, 0xaa8800, 0xffff55,  // yellow
    0x005500, 0x00aa00, 0x55ff55,  // green
    0x008060, 0x0080aa, 0x40ffff,  // cyan
    0x000088, 0x0000cc, 0x5050ff,  // blue
    0x550088, 0xaa00cc, 0xff40ff,  // purple
    0x606060, 0xa0a0a0, 0xffffff,  // default
};

const int ansi_color_bright[24] = {
    0x404040, 0xcccccc, 0xffffff,  // white
    0x800000, 0xcc0000, 0xff8080,  // red
    0x808000, 0xcccc00, 0xffff80,  // yellow
    0x008000, 0x00cc00, 0x80ff80,  // green
    0x008080, 0x00cccc, 0x80ffff,  // cyan
    0x000080, 0x0000cc, 0x8080ff,  // blue
    0x800080, 0xcc00cc, 0xff80ff,  // purple
    0x404040, 0xcccccc, 0xffffff,  // default
};

const int ansi_color_zmud[24] = {
    0x404040, 0x808080, 0xffffff,  // white
    0x400000, 0x800000, 0xff0000,  // red
    0x404000, 0x808000, 0xffff00,  // yellow
    0x008000, 0x00b300, 0x00ff00,  // green
    0x004040, 0x008080, 0x00ffff,  // cyan
    0x000040, 0x000080, 0x0000ff,  // blue
    0x400040, 0x800080, 0xff00ff,  // purple
    0x404040, 0x808080, 0xffffff,  // default
};

const int ansi_color_gmud[24] = {
    0x404040, 0xffffff, 0x808080,  // white
    0x400000, 0x800000, 0xff0000,  // red
    0x404000, 0x808000, 0xffff00,  // yellow
    0x008000, 0x00b300, 0x00ff00,  // green
    0x004040, 0x008080, 0x00ffff,  // cyan
    0x000040, 0x000080, 0x0000ff,  // blue
    0x400040, 0x800080, 0xff00ff,  // purple
    0x404040, 0xffffff, 0x808080,  // default
};

// kess_ansi_display passes this pointer to kess_ansi_palette_rgb. Pointing it at another table
// changes only later lookups, because rerender replays the rgb stored with each run.
const int* ansi_palette = ansi_color_default;

// Each attribute code replaces the whole attribute set instead of adding to it, so 1 followed by 2
// leaves only DIM. Code 0 also resets the colour to the default. Codes from KESS_ANSI_RED to
// KESS_ANSI_WHITE set the colour; anything else returns 0 and writes nothing.
int kess_ansi_apply_sgr(int value, int* attributes, int* color_code) {
  switch (value) {
    case 0:
      *attributes = 0;
      *color_code = KESS_ANSI_DEFAULT;
      return 1;
    case 1: *attributes = KESS_ANSI_BOLD; return 1;
    case 2: *attributes = KESS_ANSI_DIM; return 1;
    case 5: *attributes = KESS_ANSI_BLINK; return 1;
    case 7: *attributes = KESS_ANSI_REVERSE; return 1;
    case 34: *attributes = 0; return 1;  // the digits 2 2
    default: break;
  }
  if (value >= KESS_ANSI_RED && value <= KESS_ANSI_WHITE) {
    *color_code = value;
    return 1;
  }
  return 0;
}

// Returns 0 for an unknown colour code and leaves rgb unwritten. BOLD wins over DIM. Example:
// KESS_ANSI_RED with BOLD is row 1, column 2, which is entry 5.
int kess_ansi_palette_rgb(const int* palette, int color_code, int attributes, int* rgb) {
  int row;
  switch (color_code) {
    case KESS_ANSI_WHITE: row = 0; break;
    case KESS_ANSI_RED: row = 1; break;
    case KESS_ANSI_YELLOW: row = 2; break;
    case KESS_ANSI_GREEN: row = 3; break;
    case KESS_ANSI_CYAN: row = 4; break;
    case KESS_ANSI_BLUE: row = 5; break;
    case KESS_ANSI_PURPLE: row = 6; break;
    case KESS_ANSI_DEFAULT: row = 7; break;
    default: return 0;
  }
  const int column = (attributes & KESS_ANSI_BOLD) ? 2 : (attributes & KESS_ANSI_DIM) ? 0 : 1;
  *rgb = palette[row * 3 + column];
  return 1;
}
