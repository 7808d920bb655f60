// Circles, rectangles, gradients, lines and polygons.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <random>
#include <string>

#include "kess_bitmap.h"

namespace {

// Colours that the named constants do not use, so that picture() can tell background, ink and
// anything else apart.
const kess_color bg(1, 2, 3);
const kess_color ink(200, 100, 50);

kess_color pixel(const kess_bitmap& b, int x, int y) {
  kess_color c(-1, -1, -1);
  EXPECT_TRUE(b.ReadPixel(x, y, &c, nullptr));
  return c;
}

// The bitmap as rows of '#' (ink), '.' (background) and 'o' (anything else).
std::string picture(const kess_bitmap& b) {
  std::string out;
  for (int y = 0; y < b.GetHeight(); y++) {
    for (int x = 0; x < b.GetWidth(); x++) {
      const kess_color c = pixel(b, x, y);
      out += c == bg ? '.' : c == ink ? '#' : 'o';
    }
    out += '\n';
  }
  return out;
}

kess_bitmap canvas(int w, int h) {
  kess_bitmap b(w, h);
  b.Clear(bg);
  return b;
}

// Draws the same shape on a small bitmap and, shifted by (dx, dy), on a large
// one that holds all of it (or at least all its rows, for polygons, whose
// floating-point edges are shifted only vertically); the small one must equal
// that window of the large one. This checks that clipping never changes which
// pixels are drawn.
void expect_same_as_unclipped(const std::function<void(kess_bitmap&, int, int)>& draw, int dx, int dy) {
  kess_bitmap small = canvas(40, 30);
  kess_bitmap large = canvas(40 + 2 * dx, 30 + 2 * dy);
  draw(small, 0, 0);
  draw(large, dx, dy);
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) ASSERT_EQ(pixel(small, x, y), pixel(large, x + dx, y + dy)) << x << "," << y;
}

}  // namespace

TEST(KessBitmapDraw, FilledCircles) {
  kess_bitmap b = canvas(11, 11);
  b.DrawFilledCircle(5, 5, 1, ink);
  // Each row is 12 characters (11 pixels plus a newline), so this takes rows 4 to 6: radius 1
  // fills a 3 by 3 block.
  EXPECT_EQ(picture(b).substr(12 * 4, 12 * 3), "....###....\n....###....\n....###....\n");
  // A radius of zero, and a negative one, both draw only the centre pixel.
  for (int r : {0, -3}) {
    kess_bitmap one = canvas(11, 11);
    one.DrawFilledCircle(5, 5, r, ink);
    int count = 0;
    for (int y = 0; y < 11; y++)
      for (int x = 0; x < 11; x++) count += pixel(one, x, y) == ink;
    EXPECT_EQ(count, 1);
    EXPECT_EQ(pixel(one, 5, 5), ink);
  }
  kess_bitmap four = canvas(9, 9);
  four.DrawFilledCircle(4, 4, 4, ink);  // top and bottom rows 2*trunc(sqrt(4))+1 wide
  EXPECT_EQ(picture(four),
            "..#####..\n.#######.\n#########\n#########\n#########\n#########\n#########\n.#######.\n..#####..\n");
  kess_bitmap edge = canvas(4, 4);
  // Row 3 is the top row of the circle, the only one of its rows inside the bitmap, and its span
  // ends at x = 0.
  edge.DrawFilledCircle(-1, 5, 2, ink);  // clipped on two sides
  EXPECT_EQ(picture(edge), "....\n....\n....\n#...\n");
  kess_bitmap huge = canvas(3, 3);
  huge.DrawFilledCircle(1, 1, INT_MAX, ink);  // no overflow: covers everything
  EXPECT_EQ(picture(huge), "###\n###\n###\n");
  kess_bitmap off = canvas(3, 3);
  // These circles reach at most y = -2 and x = -6, so nothing inside the bitmap may change.
  off.DrawFilledCircle(1, -5, 3, ink);
  off.DrawFilledCircle(-9, 1, 3, ink);
  EXPECT_EQ(picture(off), "...\n...\n...\n");
}

TEST(KessBitmapDraw, FilledRectanglesSortCornersAndClip) {
  kess_bitmap b = canvas(7, 7);
  // The corners are given in reverse order; the fill covers 2 to 5 inclusive on both axes.
  b.DrawFilledRectangle(5, 5, 2, 2, ink);
  EXPECT_EQ(picture(b), ".......\n.......\n..####.\n..####.\n..####.\n..####.\n.......\n");
  kess_bitmap c = canvas(4, 3);
  // One rectangle starts far to the left and one reaches far above and below. Each is cut to the
  // bitmap, filling row 1 and column 3.
  c.DrawFilledRectangle(-100, 1, 100, 1, ink);
  c.DrawFilledRectangle(3, -5, 3, 100, ink);
  EXPECT_EQ(picture(c), "...#\n####\n...#\n");
  kess_bitmap none = canvas(4, 3);
  // Each of the four rectangles lies just past a different edge (x from 4, y up to -1, x up to -1,
  // y from 3), so none touches the bitmap.
  none.DrawFilledRectangle(4, 0, 9, 2, ink);
  none.DrawFilledRectangle(0, -9, 3, -1, ink);
  none.DrawFilledRectangle(-5, 0, -1, 2, ink);
  none.DrawFilledRectangle(0, 3, 3, 9, ink);
  EXPECT_EQ(picture(none), "....\n....\n....\n");
}

TEST(KessBitmapDraw, GradientsStepBeforeEachColumnOrRow) {
  kess_bitmap x = canvas(6, 2);
  // The corners are reversed, and the ramp still runs from c1 at the left column. Four columns
  // divide the change into 5 steps of 255 / 5 = 51, and each column is one step further on, so
  // column 0 is already 51.
  x.DrawXGradientRectangle(3, 1, 0, 0, kess_BLACK, kess_color(255, 0, 0));
  const int reds[] = {51, 102, 153, 204};
  for (int col = 0; col < 4; col++) {
    EXPECT_EQ(pixel(x, col, 0), kess_color(reds[col], 0, 0));
    EXPECT_EQ(pixel(x, col, 1), kess_color(reds[col], 0, 0));
  }
  EXPECT_EQ(pixel(x, 4, 0), bg);

  kess_bitmap y = canvas(2, 6);
  // The same rule applies down the rows: green falls from 255 by 51 per row, starting at 204.
  y.DrawYGradientRectangle(0, 0, 0, 3, kess_color(0, 255, 10), kess_color(0, 0, 10));
  const int greens[] = {204, 153, 102, 51};
  for (int row = 0; row < 4; row++) EXPECT_EQ(pixel(y, 0, row), kess_color(0, greens[row], 10));
  EXPECT_EQ(pixel(y, 1, 0), bg);

  // Neither end colour is reached; a clipped ramp still starts at c1.
  kess_bitmap wide = canvas(100, 1);
  wide.DrawXGradientRectangle(0, 0, 99, 0, kess_BLACK, kess_WHITE);
  // With 100 columns there are 101 steps, so the first column gets 255 / 101 rounded down to 2 and
  // the last gets 252.
  EXPECT_EQ(pixel(wide, 0, 0), kess_color(2, 2, 2));
  EXPECT_EQ(pixel(wide, 99, 0), kess_color(252, 252, 252));
  kess_bitmap clipped = canvas(4, 1);
  clipped.DrawXGradientRectangle(-3, 0, 3, 0, kess_BLACK, kess_color(255, 0, 0));
  // Columns -3 to 3 make 7 columns and 8 steps. The first visible column takes a single step, 8160
  // / 256 = 31, and not the four it would take unclipped.
  EXPECT_EQ(pixel(clipped, 0, 0), kess_color(31, 0, 0));  // 65280 / 8 = 8160 per step

  // The divisor is computed in 64 bits.
  kess_bitmap full = canvas(3, 1);
  // The span is 2^32 columns, so each step of 65280 / (2^32 + 1) rounds to zero and every visible
  // column stays white.
  full.DrawXGradientRectangle(INT_MIN, 0, INT_MAX, 0, kess_WHITE, kess_BLACK);
  EXPECT_EQ(pixel(full, 2, 0), kess_WHITE);
}

TEST(KessBitmapDraw, LinesFollowBresenham) {
  kess_bitmap diag = canvas(4, 4);
  diag.DrawLine(0, 0, 3, 3, ink);
  EXPECT_EQ(picture(diag), "#...\n.#..\n..#.\n...#\n");
  kess_bitmap shallow = canvas(4, 2);
  // The line is drawn right to left across two rows and changes row halfway, at x = 1.
  shallow.DrawLine(3, 0, 0, 1, ink);
  EXPECT_EQ(picture(shallow), "..##\n##..\n");
  kess_bitmap dot = canvas(2, 2);
  // A line of zero length still draws its one point.
  dot.DrawLine(1, 1, 1, 1, ink);
  EXPECT_EQ(picture(dot), "..\n.#\n");
}

TEST(KessBitmapDraw, GradientLineRampsFromFirstPoint) {
  kess_bitmap b = canvas(5, 1);
  // A line from x = 4 to x = 0 starts with c1 exactly at its first point and gains 51 per pixel
  // over its 5 pixels, so it never reaches c2.
  b.DrawGradientLine(4, 0, 0, 0, kess_BLACK, kess_color(255, 0, 0));
  const int reds[] = {204, 153, 102, 51, 0};
  for (int x = 0; x < 5; x++) EXPECT_EQ(pixel(b, x, 0), kess_color(reds[x], 0, 0));
  kess_bitmap v = canvas(2, 3);
  // The drawn pixels are white, which picture() shows as 'o'. Both stay in column 1.
  v.DrawGradientLine(1, 0, 1, 1, kess_WHITE, kess_WHITE);  // a vertical pair stays in its column
  EXPECT_EQ(picture(v), ".o\n.o\n..\n");
}

// Lines reaching far outside draw the same pixels as the full walk would.
TEST(KessBitmapDraw, ClippedLinesMatchTheFullWalk) {
  // The fixed seed makes any failing line repeat. Ends from -150 to 190 often fall outside the 40
  // by 30 canvas, while a shift of 200 puts all of them inside the 440 by 430 one.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-150, 190);
  for (int i = 0; i < 150; i++) {
    const int x1 = coord(rng), y1 = coord(rng), x2 = coord(rng), y2 = coord(rng);
    SCOPED_TRACE(testing::Message() << x1 << "," << y1 << " -> " << x2 << "," << y2);
    expect_same_as_unclipped([&](kess_bitmap& b, int dx, int dy) { b.DrawLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy, ink); },
                             200, 200);
    expect_same_as_unclipped(
        [&](kess_bitmap& b, int dx, int dy) {
          b.DrawGradientLine(x1 + dx, y1 + dy, x2 + dx, y2 + dy, kess_color(250, 0, 9), kess_color(3, 255, 9));
        },
        200, 200);
  }
}

TEST(KessBitmapDraw, LinesFarOutsideFinishAtOnce) {
  kess_bitmap b = canvas(4, 8);
  // The line spans 4e9 columns, so the drawing has to reach the visible columns without stepping
  // through the ones outside.
  b.DrawLine(-2000000000, 5, 2000000000, 6, ink);  // the y step falls between x = 0 and x = 1
  EXPECT_EQ(pixel(b, 0, 5), ink);
  EXPECT_EQ(pixel(b, 1, 5), bg);
  EXPECT_EQ(pixel(b, 1, 6), ink);
  b.DrawLine(INT_MIN, INT_MIN, INT_MAX, INT_MAX, ink);
  EXPECT_EQ(pixel(b, 0, 0), ink);
  b.DrawGradientLine(2, INT_MIN, 2, INT_MAX, kess_BLACK, kess_WHITE);
  EXPECT_EQ(pixel(b, 2, 7), kess_BLACK);  // 65280 / 2^32 steps: no change
}

TEST(KessBitmapDraw, PolygonFillsBelowUpperEndsThenOutlines) {
  wxPoint tri[] = {{0, 0}, {10, 0}, {5, 10}};
  const kess_color fill(9, 9, 9);
  kess_bitmap b = canvas(12, 12);
  // The arguments are the point count, the points, an offset applied to every point, the outline
  // colour and the fill colour.
  b.DrawPolygon(3, tri, 0, 0, ink, fill);
  // Fill rows 1..10 ('o'), outline on top ('#').
  EXPECT_EQ(picture(b),
            "###########.\n"
            "#ooooooooo#.\n"
            ".#ooooooo#..\n"
            ".#ooooooo#..\n"
            "..#ooooo#...\n"
            "..#ooooo#...\n"
            "...#ooo#....\n"
            "...#ooo#....\n"
            "....#o#.....\n"
            "....#o#.....\n"
            ".....#......\n"
            "............\n");

  kess_bitmap shifted = canvas(12, 12);
  // The offset (1, 1) moves the triangle, so (0, 0), a corner of the unshifted outline, is left as
  // background.
  shifted.DrawPolygon(3, tri, 1, 1, ink, fill);
  EXPECT_EQ(pixel(shifted, 6, 6), fill);
  EXPECT_EQ(pixel(shifted, 0, 0), bg);

  kess_bitmap refused = canvas(3, 3);
  // The unset entries default to (0, 0), and only points 1 and 2 are set.
  wxPoint many[1000] = {};
  many[1] = wxPoint(2, 0);
  many[2] = wxPoint(2, 2);
  // Counts of 2 and of 1000 draw nothing; the count of 999 below is drawn.
  refused.DrawPolygon(2, tri, 0, 0, ink, fill);
  refused.DrawPolygon(1000, many, 0, 0, ink, fill);
  EXPECT_EQ(picture(refused), "...\n...\n...\n");
  refused.DrawPolygon(999, many, 0, 0, ink, fill);
  // With 999 points the outline runs from (2, 0) to (2, 2), so (2, 1) is ink.
  EXPECT_EQ(pixel(refused, 2, 1), ink);
}

TEST(KessBitmapDraw, ClippedPolygonsMatchTheFullFill) {
  std::mt19937 rng(11);
  // Offsets are only vertical (dx 0, dy 100), as the helper allows for polygons. Points with y
  // from -60 to 90 then fall at 40 to 190 on the 230-row canvas.
  std::uniform_int_distribution<int> coord(-60, 90), count(3, 7);
  const kess_color fill(9, 9, 9);
  for (int i = 0; i < 60; i++) {
    wxPoint pts[7];
    const int n = count(rng);
    for (int k = 0; k < n; k++) pts[k] = wxPoint(coord(rng), coord(rng));
    expect_same_as_unclipped([&](kess_bitmap& b, int dx, int dy) { b.DrawPolygon(n, pts, dx, dy, ink, fill); }, 0,
                             100);
  }
}

TEST(KessBitmapDraw, PolygonFarOutsideFinishesAtOnce) {
  const kess_color fill(9, 9, 9);
  // The triangle encloses the whole 5 by 4 bitmap, so its edges never cross it: every pixel is
  // fill and none is outline.
  wxPoint around[] = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}};
  kess_bitmap b = canvas(5, 4);
  b.DrawPolygon(3, around, 0, 0, ink, fill);
  for (int y = 0; y < 4; y++)
    for (int x = 0; x < 5; x++) EXPECT_EQ(pixel(b, x, y), fill);
  // Every point of this triangle lies at x of -1e9 or less, so drawing it with ink must leave the
  // earlier fill untouched.
  wxPoint beside[] = {{-2000000000, -5}, {-1000000000, 2000000000}, {-1500000000, 100}};
  b.DrawPolygon(3, beside, 0, 0, ink, ink);
  EXPECT_EQ(pixel(b, 0, 0), fill);
}
