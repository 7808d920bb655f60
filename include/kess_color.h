// kess_color: an RGB colour as three plain integers, with named constants.
//
// The constructors are constexpr so the constants are ready before any other
// static initialiser runs.
//
// Components are meant to lie in 0..255 but nothing clamps them; wherever a
// component is stored into a pixel only its low 8 bits reach the pixel.
#pragma once

#include <cstdint>

struct kess_color {
  int32_t red;
  int32_t green;
  int32_t blue;

  constexpr kess_color() : red(0), green(0), blue(0) {}
  constexpr kess_color(int32_t r, int32_t g, int32_t b) : red(r), green(g), blue(b) {}

  bool operator==(const kess_color& o) const { return red == o.red && green == o.green && blue == o.blue; }
  bool operator!=(const kess_color& o) const { return !(*this == o); }
};

extern const kess_color kess_RED;
extern const kess_color kess_YELLOW;
extern const kess_color kess_GREEN;
extern const kess_color kess_CYAN;
extern const kess_color kess_BLUE;
extern const kess_color kess_PURPLE;
extern const kess_color kess_BLACK;
extern const kess_color kess_DARK_GREY;
extern const kess_color kess_GREY;
extern const kess_color kess_LIGHT_GREY;
extern const kess_color kess_WHITE;
