// Reading drawn pixels back in tests.
#pragma once

#include "kess_bitmap.h"

namespace kess_test {

// The colour at (x, y) of a bitmap; black when the point lies outside it.
inline kess_color pixel(const kess_bitmap& b, int x, int y) {
  kess_color c;
  int alpha = 0;
  b.ReadPixel(x, y, &c, &alpha);
  return c;
}

}  // namespace kess_test
