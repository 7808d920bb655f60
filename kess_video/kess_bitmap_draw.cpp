// kess_bitmap drawing primitives: circles, rectangles, gradients,
// lines and polygons, all in integer pixel arithmetic on the raw bytes.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "kess_bitmap.h"
#include "kess_debug_log.h"
#include "kess_pixel_access.h"

namespace {

using px = kess_pixel_access;

// Floor division for a positive divisor.
__int128 floor_div(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) q--;
  return q;
}

long long sign(long long v) { return (v > 0) - (v < 0); }

// The low byte of an integer channel, as it reaches a pixel.
int low_byte(long long v) { return static_cast<int>(v & 255); }

// Fills columns [x0, x1] of rows [y0, y1] (already clipped) with one colour.
void fill_block(const px& dest, int x0, int x1, int y0, int y1, const kess_color& c) {
  for (int row = y0; row <= y1; row++) {
    unsigned char* d = dest.at(x0, row);
    for (int col = x0; col <= x1; col++, d += px::pixel_size) px::set_rgb(d, c.red, c.green, c.blue);
  }
}

// Sorted and clipped rectangle corners. Returns false when nothing is visible.
struct rect_span {
  long long xmin, xmax, ymin, ymax;  // unclipped, sorted
  int cx0, cx1, cy0, cy1;            // clipped, inclusive
};

bool sort_and_clip(int x1, int y1, int x2, int y2, int w, int h, rect_span* s) {
  s->xmin = std::min(x1, x2);
  s->xmax = std::max(x1, x2);
  s->ymin = std::min(y1, y2);
  s->ymax = std::max(y1, y2);
  if (s->xmax < 0 || s->ymax < 0 || s->xmin >= w || s->ymin >= h) return false;
  s->cx0 = static_cast<int>(std::max<long long>(s->xmin, 0));
  s->cx1 = static_cast<int>(std::min<long long>(s->xmax, w - 1));
  s->cy0 = static_cast<int>(std::max<long long>(s->ymin, 0));
  s->cy1 = static_cast<int>(std::min<long long>(s->ymax, h - 1));
  return true;
}

// An 8.8 fixed-point colour ramp from c1 towards c2 in `divisor` steps.
struct ramp {
  long long r, g, b, dr, dg, db;
  ramp(const kess_color& c1, const kess_color& c2, long long divisor)
      : r(c1.red * 256LL), g(c1.green * 256LL), b(c1.blue * 256LL),
        dr((c2.red * 256LL - c1.red * 256LL) / divisor), dg((c2.green * 256LL - c1.green * 256LL) / divisor),
        db((c2.blue * 256LL - c1.blue * 256LL) / divisor) {}
  void step() {
    r += dr;
    g += dg;
    b += db;
  }
  kess_color color() const { return kess_color(low_byte(r >> 8), low_byte(g >> 8), low_byte(b >> 8)); }
};

// The visible range [k0, k1] of steps k = 0..n along an axis that starts at
// `start` and moves by `dir` per step, for an axis of `size` pixels.
bool visible_steps(long long start, long long dir, long long n, long long size, long long* k0, long long* k1) {
  long long lo = 0, hi = n;
  if (dir > 0) {
    lo = std::max(lo, -start);
    hi = std::min(hi, size - 1 - start);
  } else if (dir < 0) {
    lo = std::max(lo, start - (size - 1));
    hi = std::min(hi, start);
  } else if (start < 0 || start >= size) {
    return false;
  }
  *k0 = lo;
  *k1 = hi;
  return lo <= hi;
}

// The straight line of DrawLine: Bresenham from the end with the smaller
// major coordinate, error starting at half the major delta. Points whose major
// coordinate lies outside the bitmap are skipped in closed form, so a line far
// outside costs no more than one across the bitmap; the points drawn are those
// of the full walk.
template <typename Plot>
void walk_line(long long x1, long long y1, long long x2, long long y2, int w, int h, Plot plot) {
  if (x1 == x2 && y1 == y2) {
    plot(x1, y1);
    return;
  }
  const long long dx = std::llabs(x1 - x2), dy = std::llabs(y1 - y2);
  const bool x_major = dy < dx;
  // Work in (major, minor) coordinates.
  long long a1 = x_major ? x1 : y1, b1 = x_major ? y1 : x1;
  long long a2 = x_major ? x2 : y2, b2 = x_major ? y2 : x2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const long long d = x_major ? dx : dy, m = x_major ? dy : dx;
  const long long sb = sign(b2 - b1);
  long long k0, k1;
  if (!visible_steps(a1, 1, d, x_major ? w : h, &k0, &k1)) return;
  // After k points the error is e0 - k*m + s*d, kept in [0, d) by s minor steps.
  const long long e0 = d / 2;
  const long long s = static_cast<long long>(-floor_div(static_cast<__int128>(e0) - static_cast<__int128>(k0) * m, d));
  long long e = static_cast<long long>(e0 - static_cast<__int128>(k0) * m + static_cast<__int128>(s) * d);
  long long b = b1 + sb * s;
  for (long long k = k0; k <= k1; k++) {
    if (x_major)
      plot(a1 + k, b);
    else
      plot(b, a1 + k);
    e -= m;
    if (e < 0) {
      e += d;
      b += sb;
    }
  }
}

// The gradient line of DrawGradientLine: from (x1, y1) towards (x2, y2), error
// starting at minus half the major delta, colour ramp in n + 1 steps. Skips
// invisible steps in closed form like walk_line.
template <typename Plot>
void walk_gradient_line(long long x1, long long y1, long long x2, long long y2, const kess_color& c1,
                        const kess_color& c2, int w, int h, Plot plot) {
  const long long dx = std::llabs(x2 - x1), dy = std::llabs(y2 - y1);
  const bool y_major = dx <= dy;
  const long long d = y_major ? dy : dx, m = y_major ? dx : dy;
  const long long a1 = y_major ? y1 : x1, b1 = y_major ? x1 : y1;
  const long long sa = y_major ? sign(y2 - y1) : sign(x2 - x1);
  const long long sb = y_major ? sign(x2 - x1) : sign(y2 - y1);
  const long long n = d;
  ramp acc(c1, c2, n + 1);
  long long k0, k1;
  if (!visible_steps(a1, sa, n, y_major ? h : w, &k0, &k1)) return;
  const long long e0 = -(d / 2);
  long long e = e0, s = 0;
  if (k0 > 0) {
    // After k >= 1 steps: s = floor((e0 + k*m) / d) + 1 minor steps, or k when
    // the line is diagonal; the error is e0 + k*m - s*d.
    if (m == d) {
      s = k0;
    } else {
      s = static_cast<long long>(floor_div(static_cast<__int128>(e0) + static_cast<__int128>(k0) * m, d)) + 1;
    }
    e = static_cast<long long>(e0 + static_cast<__int128>(k0) * m - static_cast<__int128>(s) * d);
    acc.r += k0 * acc.dr;
    acc.g += k0 * acc.dg;
    acc.b += k0 * acc.db;
  }
  long long b = b1 + sb * s;
  for (long long k = k0; k <= k1; k++) {
    const long long a = a1 + sa * k;
    // Arithmetic shift, low byte stored.
    if (y_major)
      plot(b, a, acc.r >> 8, acc.g >> 8, acc.b >> 8);
    else
      plot(a, b, acc.r >> 8, acc.g >> 8, acc.b >> 8);
    if (e + m >= 0) {
      e += m - d;
      b += sb;
    } else {
      e += m;
    }
    acc.step();
  }
}

// One edge of a polygon for the scan-line fill.
struct poly_edge {
  long long ymin, ymax;
  int started;
  double slope, x;
};

// Stable bubble sort by x: swaps only when the earlier x is strictly greater.
void sort_edges(std::vector<poly_edge>& edges) {
  for (size_t pass = 0; pass + 1 < edges.size(); pass++) {
    bool swapped = false;
    for (size_t i = 0; i + 1 < edges.size() - pass; i++) {
      if (edges[i].x > edges[i + 1].x) {
        std::swap(edges[i], edges[i + 1]);
        swapped = true;
      }
    }
    if (!swapped) break;
  }
}

// Runs the edge bookkeeping of scan lines [from, to) without drawing: edges
// ending there are dropped, the others are started and stepped once per row
// they cover. The order of equal x values does not change what is drawn.
void skip_rows(std::vector<poly_edge>& edges, long long from, long long to) {
  if (from >= to) return;
  std::vector<poly_edge> kept;
  for (poly_edge e : edges) {
    if (e.ymax <= to - 1) continue;
    const long long rows = to - std::max(e.ymin, from);
    if (rows > 0) {
      e.started = 1;
      if (rows <= (1 << 20)) {
        for (long long i = 0; i < rows; i++) e.x += e.slope;  // the same sums as row by row
      } else {
        e.x += e.slope * static_cast<double>(rows);
      }
      e.ymin = to;
    }
    kept.push_back(e);
  }
  edges.swap(kept);
  sort_edges(edges);
}

// A span end for a row of the fill, truncated toward zero and held within one
// pixel of the bitmap (which leaves the clipped span unchanged).
int span_end(double x, int w) {
  const double t = std::trunc(x);
  if (t < -1) return -1;
  if (t > w) return w;
  return static_cast<int>(t);
}

}  // namespace

// Rows within r of the centre; each row's half-width is the truncated square
// root of r*(r+1) - dy*dy, taken in single precision. 64-bit throughout so
// large radii cannot overflow.
void kess_bitmap::DrawFilledCircle(int cx, int cy, int r, const kess_color& c) {
  px dest(*this);
  if (!dest.ok_or_report("DrawFilledCircle", "")) return;
  const long long rad = std::max(r, 0);
  const long long top = static_cast<long long>(cy) - rad, bottom = static_cast<long long>(cy) + rad;
  if (top >= dest.height || bottom < 0) return;
  const int y0 = static_cast<int>(std::max<long long>(top, 0));
  const int y1 = static_cast<int>(std::min<long long>(bottom, dest.height - 1));
  for (int y = y0; y <= y1; y++) {
    const long long dy = static_cast<long long>(y) - cy;
    const long long h = static_cast<long long>(std::sqrt(static_cast<float>(rad * (rad + 1) - dy * dy)));
    const long long left = cx - h, right = cx + h;
    if (left >= dest.width || right < 0) continue;
    fill_block(dest, static_cast<int>(std::max<long long>(left, 0)),
               static_cast<int>(std::min<long long>(right, dest.width - 1)), y, y, c);
  }
}

void kess_bitmap::DrawFilledRectangle(int x1, int y1, int x2, int y2, const kess_color& c) {
  px dest(*this);
  if (!dest.ok_or_report("DrawFilledRectangle", "")) return;
  rect_span s;
  if (!sort_and_clip(x1, y1, x2, y2, dest.width, dest.height, &s)) return;
  fill_block(dest, s.cx0, s.cx1, s.cy0, s.cy1, c);
}

// Left to right: the ramp divides by the unclipped width plus one (in 64 bits)
// and steps before each drawn column, starting from c1 at the first drawn one.
void kess_bitmap::DrawXGradientRectangle(int x1, int y1, int x2, int y2, const kess_color& c1, const kess_color& c2) {
  px dest(*this);
  if (!dest.ok_or_report("DrawXGradientRectangle", "")) return;
  rect_span s;
  if (!sort_and_clip(x1, y1, x2, y2, dest.width, dest.height, &s)) return;
  ramp acc(c1, c2, s.xmax - s.xmin + 2);
  std::vector<kess_color> columns;
  columns.reserve(static_cast<size_t>(s.cx1 - s.cx0 + 1));
  for (int col = s.cx0; col <= s.cx1; col++) {
    acc.step();
    columns.push_back(acc.color());
  }
  for (int row = s.cy0; row <= s.cy1; row++) {
    unsigned char* d = dest.at(s.cx0, row);
    for (const kess_color& c : columns) {
      px::set_rgb(d, c.red, c.green, c.blue);
      d += px::pixel_size;
    }
  }
}

// Top to bottom, the same ramp over rows.
void kess_bitmap::DrawYGradientRectangle(int x1, int y1, int x2, int y2, const kess_color& c1, const kess_color& c2) {
  px dest(*this);
  if (!dest.ok_or_report("DrawYGradientRectangle", "")) return;
  rect_span s;
  if (!sort_and_clip(x1, y1, x2, y2, dest.width, dest.height, &s)) return;
  ramp acc(c1, c2, s.ymax - s.ymin + 2);
  for (int row = s.cy0; row <= s.cy1; row++) {
    acc.step();
    fill_block(dest, s.cx0, s.cx1, row, row, acc.color());
  }
}

void kess_bitmap::DrawLine(int x1, int y1, int x2, int y2, const kess_color& c) {
  px dest(*this);
  if (!dest.ok()) return;
  walk_line(x1, y1, x2, y2, dest.width, dest.height, [&](long long x, long long y) {
    if (x >= 0 && y >= 0 && x < dest.width && y < dest.height)
      px::set_rgb(dest.at(static_cast<int>(x), static_cast<int>(y)), c.red, c.green, c.blue);
  });
}

void kess_bitmap::DrawGradientLine(int x1, int y1, int x2, int y2, const kess_color& c1, const kess_color& c2) {
  px dest(*this);
  if (!dest.ok()) return;
  walk_gradient_line(x1, y1, x2, y2, c1, c2, dest.width, dest.height,
                     [&](long long x, long long y, long long r, long long g, long long b) {
                       if (x >= 0 && y >= 0 && x < dest.width && y < dest.height)
                         px::set_rgb(dest.at(static_cast<int>(x), static_cast<int>(y)), low_byte(r), low_byte(g),
                                     low_byte(b));
                     });
}

// Scan-line fill over an edge table sorted by x, then the outline on top.
// Scan lines above the bitmap only advance the edges; those below it end the
// fill, since nothing more could be drawn.
void kess_bitmap::DrawPolygon(int n, wxPoint* points, int xoff, int yoff, const kess_color& outline,
                              const kess_color& fill) {
  static const int max_points = 1000;
  if (n < 3) {
    KESS_LOG(1, "Error in kess_bitmap::DrawPolygon(), only got %d points, need a minimum of 3.\n", n);
    return;
  }
  if (n >= max_points) {
    KESS_LOG(1, "Error in kess_bitmap::DrawPolygon(), got %d points, max is %d.\n", n, max_points);
    return;
  }
  if (!points) return;
  const int w = GetWidth(), h = GetHeight();
  std::vector<long long> xs(n), ys(n);
  for (int i = 0; i < n; i++) {
    xs[i] = static_cast<long long>(points[i].x) + xoff;
    ys[i] = static_cast<long long>(points[i].y) + yoff;
  }

  std::vector<poly_edge> edges;
  edges.reserve(n);
  for (int i = 0; i < n; i++) {
    const int prev = (i + n - 1) % n;
    if (ys[prev] == ys[i]) continue;
    const int top = ys[prev] < ys[i] ? prev : i, low = top == i ? prev : i;
    poly_edge e;
    e.ymin = ys[top];
    e.ymax = ys[low];
    e.started = 0;
    e.slope = static_cast<double>(xs[low] - xs[top]) / static_cast<double>(ys[low] - ys[top]);
    e.x = static_cast<double>(xs[top]);
    edges.push_back(e);
  }
  sort_edges(edges);

  const long long first_row = *std::min_element(ys.begin(), ys.end());
  const long long last_row = std::min<long long>(*std::max_element(ys.begin(), ys.end()), h - 1);
  long long y = first_row;
  if (y < 0) {
    skip_rows(edges, y, std::min<long long>(0, last_row + 1));
    y = 0;
  }
  std::vector<const poly_edge*> used;
  for (; y <= last_row; y++) {
    used.clear();
    for (poly_edge& e : edges) {
      if (e.ymin > y) continue;
      if (!e.started) {
        e.started = 1;
        continue;
      }
      used.push_back(&e);
    }
    for (size_t i = 0; i + 1 < used.size(); i += 2)
      DrawLine(span_end(used[i]->x, w), static_cast<int>(y), span_end(used[i + 1]->x, w), static_cast<int>(y), fill);
    edges.erase(std::remove_if(edges.begin(), edges.end(), [y](const poly_edge& e) { return e.ymax <= y; }),
                edges.end());
    for (poly_edge& e : edges) {
      if (e.ymin <= y) {
        e.ymin = y + 1;
        e.x += e.slope;
      }
    }
    sort_edges(edges);
  }

  for (int i = 0; i < n; i++) {
    const int prev = (i + n - 1) % n;
    DrawLine(static_cast<int>(xs[i]), static_cast<int>(ys[i]), static_cast<int>(xs[prev]), static_cast<int>(ys[prev]),
             outline);
  }
}
