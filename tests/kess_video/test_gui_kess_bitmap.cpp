// Colours, bitmap construction and copies, pixels and clipping.
#include <gtest/gtest.h>
#include <wx/image.h>

#include "kess_bitmap.h"

namespace {

// The read must succeed, and a failed read reports the coordinates it was asked for; the returned
// colour is only meaningful when the read succeeded.
kess_color pixel(const kess_bitmap& b, int x, int y) {
  kess_color c(-1, -1, -1);
  EXPECT_TRUE(b.ReadPixel(x, y, &c, nullptr)) << x << "," << y;
  return c;
}

// Passes nullptr for the colour, so ReadPixel accepts a null pointer for either output and fills
// only the other one.
int alpha(const kess_bitmap& b, int x, int y) {
  int a = -1;
  EXPECT_TRUE(b.ReadPixel(x, y, nullptr, &a));
  return a;
}

// A source whose every pixel tells where it came from: (10x, 10y, 7), alpha 100 + x.
kess_bitmap coded_source(int w, int h) {
  // Pixel (3, 2), for example, holds colour (30, 20, 7) and alpha 103. Sizes must keep 10 * x and
  // 10 * y within one byte, so neither side may exceed 26.
  wxImage img(w, h);
  img.InitAlpha();
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) {
      img.SetRGB(x, y, 10 * x, 10 * y, 7);
      img.SetAlpha(x, y, 100 + x);
    }
  return kess_bitmap(img);
}

}  // namespace

TEST(KessColor, NamedConstants) {
  EXPECT_EQ(kess_PURPLE, kess_color(255, 0, 255));
  EXPECT_EQ(kess_DARK_GREY, kess_color(64, 64, 64));
  EXPECT_EQ(kess_LIGHT_GREY, kess_color(192, 192, 192));
  EXPECT_EQ(kess_CYAN, kess_color(0, 255, 255));
}

TEST(KessBitmap, NewBitmapsAreOpaqueWithTheirSize) {
  kess_bitmap def;
  // A default-constructed bitmap is 16 by 16.
  EXPECT_EQ(def.GetWidth(), 16);
  EXPECT_EQ(def.GetHeight(), 16);
  kess_bitmap b(7, 3);
  EXPECT_EQ(b.GetWidth(), 7);
  EXPECT_EQ(b.GetHeight(), 3);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 7; x++) EXPECT_EQ(alpha(b, x, y), 255);
  // Column 7 is the first one past a width of 7, and row -1 is above the top, so both reads must
  // fail.
  EXPECT_FALSE(b.ReadPixel(7, 0, nullptr, nullptr));
  EXPECT_FALSE(b.ReadPixel(0, -1, nullptr, nullptr));
}

TEST(KessBitmap, DrawPixelClipsAndStoresLowBytes) {
  kess_bitmap b(4, 3);
  b.Clear(kess_BLACK);
  // Each point lies one step outside a different edge, so the black canvas must come through
  // unchanged.
  for (auto p : {std::make_pair(-1, 0), std::make_pair(4, 0), std::make_pair(0, 3), std::make_pair(0, -1)})
    b.DrawPixel(p.first, p.second, kess_WHITE);
  for (int y = 0; y < 3; y++)
    for (int x = 0; x < 4; x++) EXPECT_EQ(pixel(b, x, y), kess_BLACK) << x << "," << y;

  // Each component keeps only its low byte: 256 becomes 0, -1 becomes 255 and 300 becomes 300 -
  // 256 = 44. The alpha stays opaque.
  b.DrawPixel(3, 2, kess_color(256, -1, 300));
  EXPECT_EQ(pixel(b, 3, 2), kess_color(0, 255, 44));
  EXPECT_EQ(alpha(b, 3, 2), 255);
  // The overload that takes three separate components writes the same way as the one that takes a
  // colour.
  b.DrawPixel(0, 0, 1, 2, 3);
  EXPECT_EQ(pixel(b, 0, 0), kess_color(1, 2, 3));
}

TEST(KessBitmap, ClearWritesColourAndAlpha) {
  kess_bitmap b(3, 2);
  // Copying the coded source first leaves alpha values of 100 to 102, so this test fails if Clear
  // sets only the colour.
  b.DrawBitmapIgnoreAlpha(coded_source(3, 2), 0, 0);  // alpha below 255
  b.Clear(kess_color(10, 20, 300));
  for (int y = 0; y < 2; y++)
    for (int x = 0; x < 3; x++) {
      EXPECT_EQ(pixel(b, x, y), kess_color(10, 20, 44));
      EXPECT_EQ(alpha(b, x, y), 255);
    }
}

TEST(KessBitmap, ImageWithoutAlphaGetsRawAccess) {
  // The image has no alpha channel because InitAlpha is never called; reads still report alpha
  // 255, and writes still land.
  wxImage img(2, 2);
  img.SetRGB(1, 1, 9, 8, 7);
  kess_bitmap b(img);
  EXPECT_EQ(pixel(b, 1, 1), kess_color(9, 8, 7));
  EXPECT_EQ(alpha(b, 1, 1), 255);
  b.DrawPixel(0, 0, kess_RED);
  EXPECT_EQ(pixel(b, 0, 0), kess_RED);
}

TEST(KessBitmap, CopiesNeverSharePixels) {
  kess_bitmap a(3, 3);
  a.Clear(kess_BLUE);
  kess_bitmap copy(a);
  // Starts as 1 by 1, so the assignment must take on a's size as well as its pixels.
  kess_bitmap assigned(1, 1);
  assigned = a;
  // Changes the original only after both copies exist, so a shared pixel buffer would show red at
  // (1, 1) in the copies.
  a.DrawPixel(1, 1, kess_RED);
  EXPECT_EQ(copy.GetWidth(), 3);
  EXPECT_EQ(pixel(copy, 1, 1), kess_BLUE);
  EXPECT_EQ(assigned.GetHeight(), 3);
  EXPECT_EQ(pixel(assigned, 1, 1), kess_BLUE);
  // Assigned to itself (through a second name) it keeps its pixels.
  const kess_bitmap& same = assigned;
  assigned = same;
  EXPECT_EQ(pixel(assigned, 2, 2), kess_BLUE);
}

// The copied rectangle is the source placed at (x, y) cut to the destination,
// at every edge; the copy carries the source's alpha.
TEST(KessBitmap, DrawBitmapIgnoreAlphaClipsAtEveryEdge) {
  const kess_bitmap src = coded_source(10, 10);
  struct Case {
    int x, y;
  } cases[] = {{-3, -3}, {2, 1}, {-8, 2}, {1, -9}, {4, 4}, {-10, 0}, {5, 0}, {0, 5}, {0, -10}};
  for (const Case& c : cases) {
    kess_bitmap dest(5, 5);
    dest.Clear(kess_WHITE);
    dest.DrawBitmapIgnoreAlpha(src, c.x, c.y);
    for (int y = 0; y < 5; y++)
      for (int x = 0; x < 5; x++) {
        // Maps each destination pixel back to the source pixel that should have landed on it. At
        // offset (-8, 2), for example, only x = 0 and 1 on rows 2 to 4 fall inside.
        const int sx = x - c.x, sy = y - c.y;
        const bool inside = sx >= 0 && sy >= 0 && sx < 10 && sy < 10;
        SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " pixel " << x << "," << y);
        EXPECT_EQ(pixel(dest, x, y), inside ? kess_color(10 * sx, 10 * sy, 7) : kess_WHITE);
        // Pixels outside the copy keep the 255 that Clear wrote.
        EXPECT_EQ(alpha(dest, x, y), inside ? 100 + sx : 255);
      }
  }
}

TEST(KessBitmap, DrawBitmapUseAlphaScalesBySourceAlpha) {
  wxImage img(2, 1);
  img.InitAlpha();
  img.SetRGB(0, 0, 255, 200, 1);
  img.SetAlpha(0, 0, 128);
  img.SetRGB(1, 0, 255, 255, 255);
  img.SetAlpha(1, 0, 0);
  const kess_bitmap src(img);
  // The result is the same on black and on white, so nothing of the destination is mixed in. The
  // source colour is scaled by its alpha: 255 * 128 / 256 = 127, 200 * 128 / 256 = 100 and 1 * 128
  // / 256 = 0. Alpha 0 gives black, and the written alpha is 255.
  for (const kess_color& before : {kess_BLACK, kess_WHITE}) {
    kess_bitmap dest(3, 2);
    dest.Clear(before);
    dest.DrawBitmapUseAlpha(src, 1, 1);
    EXPECT_EQ(pixel(dest, 1, 1), kess_color(127, 100, 0));
    EXPECT_EQ(pixel(dest, 2, 1), kess_BLACK);
    EXPECT_EQ(alpha(dest, 1, 1), 255);
    EXPECT_EQ(pixel(dest, 0, 1), before);
    EXPECT_EQ(pixel(dest, 1, 0), before);
  }
  kess_bitmap dest(2, 2);
  dest.Clear(kess_WHITE);
  // The source is placed at x = -1, so its half-transparent pixel is clipped off and its alpha-0
  // pixel turns (0, 0) black.
  dest.DrawBitmapUseAlpha(src, -1, 0);  // only the transparent pixel lands
  EXPECT_EQ(pixel(dest, 0, 0), kess_BLACK);
  EXPECT_EQ(pixel(dest, 1, 0), kess_WHITE);
}
