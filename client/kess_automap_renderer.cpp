// The automap's map view: drawing the grid into the map bitmap, composing the
// view, the exit arrows and the mouse.
//
// Notation: c is the cell size and h = c / 2; grid cell (x, y) covers the
// pixels from (c x, c y). Rooms lie at odd (x, y); a room is known when its
// seed is non-zero, and an unknown or outside room counts as black.
#include "kess_automap_renderer.h"

#include <cmath>

#include "character_config.h"
#include "kess_audio_objects.h"
#include "kess_debug_log.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "tconfig.h"

namespace {

// Road colours: the dark one for the track and the light one for the edges of paved roads.
const kess_color road_dark(92, 51, 23);
const kess_color road_light(131, 90, 34);
const kess_color wall_white(255, 255, 255);
const kess_color door_red(192, 0, 0);
const kess_color door_green(0, 128, 0);

bool logged_in() { return main_window && main_window->login_state == 2; }

// Falls back to 11 when there is no current character configuration.
int automap_size_setting() {
  const character_config* c = TConfig::current();
  return c ? c->automap_size : 11;
}

void store_automap_size(int size) {
  if (character_config* c = TConfig::current()) c->automap_size = size;
}

// A walking command from a click: a line of the client's own, echoed and
// sent like a typed one.
void send_walk(const char* command) { main_window->handle_async_control_command(command, 1, kess_line_origin::client); }

// Value 3 gives red and any other value green; the callers pass only 2 or 3.
kess_color door_color(int value) { return value == 3 ? door_red : door_green; }

// The meandering offset of a road: s wanders over 0..6 (skipping 1 and 4 on
// the way down, 2 and 5 on the way up) and gives the offset 0, 1 or 2.
struct road_wobble {
  // The wobble starts at s = 3, offset 1 (the centre). On each update, rnd values 0..3 step s
  // down, 12..15 step it up, and anything else keeps it. Example: from s = 2 a step down lands on
  // 1, which jumps to 0 and gives offset 0.
  int s = 3;
  int o = 1;
  void update(Random& g) {
    const int r = static_cast<int>(g.rnd() & 15);
    if (r < 4 && s > 0) {
      s--;
      if (s == 4) s = 3;
      if (s == 1) s = 0;
    } else if (r >= 12 && s < 6) {
      s++;
      if (s == 2) s = 3;
      if (s == 5) s = 6;
    }
    o = s < 2 ? 0 : (s <= 4 ? 1 : 2);
  }
};

}  // namespace

// The automap state starts from the stored cell size, and recalc_sizes builds the map bitmap for
// it. Every mouse event type goes to the one handler.
kess_automap_renderer::kess_automap_renderer(wxWindow* parent, int id, const wxString& name)
    : kess_embedded_window(parent, id, name, wxDefaultPosition, wxSize(20, 20), wxBORDER_NONE),
      kess_automap_state(automap_size_setting()),
      map_bitmap(nullptr) {
  recalc_sizes();
  for (const auto& type :
       {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN,
        wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_AUX1_DOWN, wxEVT_AUX1_UP, wxEVT_AUX1_DCLICK, wxEVT_AUX2_DOWN,
        wxEVT_AUX2_UP, wxEVT_AUX2_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW, wxEVT_MOUSEWHEEL})
    Bind(type, &kess_automap_renderer::mouse_event_handler, this);
  Bind(wxEVT_SET_FOCUS, &kess_automap_renderer::focus_handler, this);
}

// The renderer owns map_bitmap; recalc_sizes replaces it.
kess_automap_renderer::~kess_automap_renderer() { delete map_bitmap; }

// After apply_cell_size, the cell size is stored in the current configuration, and the bitmap is
// replaced by a black (map_size + 1)-pixel square.
void kess_automap_renderer::recalc_sizes() {
  apply_cell_size(cell_size);
  store_automap_size(cell_size);
  delete map_bitmap;
  map_bitmap = new kess_bitmap(map_size + 1, map_size + 1);
  map_bitmap->Clear(kess_BLACK);
}

void kess_automap_renderer::set_size(int n) {
  // n | 1 makes the size odd: 8 becomes 9 and 9 stays 9.
  apply_cell_size(n | 1);
  recalc_sizes();
  redraw();
}

// Steps of 2 keep the cell size odd.
void kess_automap_renderer::incr_size() { set_size(cell_size + 2); }

void kess_automap_renderer::decr_size() { set_size(cell_size - 2); }

// The one place a failed walk makes its sound: the bump plays and frees
// itself, and is discarded at once while sound output is off.
void kess_automap_renderer::start_wall_bump() { new kess_audio_wall_bump; }

// A cell outside the grid counts as unknown, like one whose seed is 0.
bool kess_automap_renderer::known(int x, int y) const {
  return x >= 0 && y >= 0 && x < automap_grid_size && y < automap_grid_size && grid[x][y].seed != 0;
}

// Returns 0 outside the grid, the same value as an open link.
int kess_automap_renderer::link_at(int x, int y) const {
  return x >= 0 && y >= 0 && x < automap_grid_size && y < automap_grid_size ? grid[x][y].link : 0;
}

// Returns the middle of the terrain's three colours. An unknown room gives black, so the blends
// below fade into it.
kess_color kess_automap_renderer::base_color(int x, int y) const {
  if (!known(x, y)) return kess_BLACK;
  kess_color dark, base, bright;
  kess_automap_terrain_colors(grid[x][y].terrain, dark, base, bright);
  return base;
}

// The layers are painted in order, each over the last: rooms, diagonal passages, roads, room
// markers, then walls and doors on top.
void kess_automap_renderer::redraw() {
  map_bitmap->Clear(kess_BLACK);
  animating = 0;
  if (logged_in()) {
    redraw_draw_rooms();
    redraw_draw_intersections();
    redraw_draw_roads();
    redraw_room_flags();
    redraw_walls();
  }
  // Also while logged out, so that a scroll set after this still runs out.
  animating = 1;
}

// ---------------------------------------------------------------- rooms

void kess_automap_renderer::redraw_draw_rooms() {
  // Each known room at odd (x, y) gets a square in its base colour. For c = 9, room (1, 1) is
  // passed the corners (6, 6) and (23, 23).
  const int c = cell_size, h = c / 2;
  kess_bitmap& b = *map_bitmap;
  for (int x = 1; x <= 21; x += 2)
    for (int y = 1; y <= 21; y += 2)
      if (known(x, y))
        b.DrawFilledRectangle(c * x - h + 1, c * y - h + 1, c * x - h + 2 * c, c * y - h + 2 * c, base_color(x, y));
  // Blends across the boundaries between neighbouring rooms.
  for (int y = 2; y <= 20; y += 2)
    for (int x = 1; x <= 21; x += 2)
      if (known(x, y - 1) || known(x, y + 1))
        b.DrawYGradientRectangle(c * x + h + 3 - c, c * y + h, c * x + h + c - 1, c * y + h + 2, base_color(x, y - 1),
                                 base_color(x, y + 1));
  for (int x = 2; x <= 20; x += 2)
    for (int y = 1; y <= 21; y += 2)
      if (known(x - 1, y) || known(x + 1, y))
        b.DrawXGradientRectangle(c * x + h, c * y + h + 3 - c, c * x + h + 2, c * y + h + c - 1, base_color(x - 1, y),
                                 base_color(x + 1, y));
  // Corner patches: bilinear steps between the four rooms around the corner.
  for (int x = 2; x <= 20; x += 2) {
    for (int y = 2; y <= 20; y += 2) {
      if (!known(x - 1, y - 1) && !known(x + 1, y - 1) && !known(x - 1, y + 1) && !known(x + 1, y + 1)) continue;
      const kess_color ul = base_color(x - 1, y - 1), ur = base_color(x + 1, y - 1);
      const kess_color ll = base_color(x - 1, y + 1), lr = base_color(x + 1, y + 1);
      for (int row = 0; row < 3; row++) {
        for (int col = 0; col < 3; col++) {
          auto channel = [&](int kess_color::*ch) {
            const int l = ul.*ch + (row + 1) * ((ll.*ch - ul.*ch) / 4);
            const int r = ur.*ch + (row + 1) * ((lr.*ch - ur.*ch) / 4);
            return l + (col + 1) * ((r - l) / 4);
          };
          b.DrawPixel(c * x + h + col, c * y + h + row, channel(&kess_color::red), channel(&kess_color::green),
                      channel(&kess_color::blue));
        }
      }
    }
  }
  // Speckles, the same for a room on every redraw.
  const int span = 2 * c - 3, n = span * span / 32;
  for (int x = 1; x <= 21; x += 2) {
    for (int y = 1; y <= 21; y += 2) {
      if (!known(x, y)) continue;
      kess_color dark, base, bright;
      kess_automap_terrain_colors(grid[x][y].terrain, dark, base, bright);
      pattern.seed(grid[x][y].seed);
      const int x0 = c * x - h + 2, y0 = c * y - h + 2;
      for (const kess_color* colour : {&bright, &dark}) {
        for (int i = 0; i < n; i++) {
          const int px = x0 + span * static_cast<int>(pattern.rnd() & 32767) / 32768;
          const int py = y0 + span * static_cast<int>(pattern.rnd() & 32767) / 32768;
          b.DrawPixel(px, py, *colour);
        }
      }
    }
  }
}

// ---------------------------------------------------------------- diagonal passages

void kess_automap_renderer::redraw_draw_intersections() {
  // Visits every corner at even (x, y), edges included. The low 6 bits of the link are band A and
  // bits 16..21 are band B. The value 4, which redraw_walls draws as a solid wall, blocks a band;
  // 2 and 3 add a door mark.
  const int c = cell_size, h = c / 2, q = c / 4;
  kess_bitmap& b = *map_bitmap;
  for (int x = 0; x <= 22; x += 2) {
    for (int y = 0; y <= 22; y += 2) {
      const int X = c * x + h, Y = c * y + h, X1 = X + 1, Y1 = Y + 1, T = Y1 - h;
      const int a = grid[x][y].link & 63, bv = (grid[x][y].link >> 16) & 63;
      const bool ul = known(x - 1, y - 1), ur = known(x + 1, y - 1), ll = known(x - 1, y + 1),
                 lr = known(x + 1, y + 1);
      const int above = link_at(x, y - 1), below = link_at(x, y + 1), left = link_at(x - 1, y),
                right = link_at(x + 1, y);
      bool entered = false;
      // Band A joins the upper-left and lower-right rooms.
      if (a != 4 && (ul || lr)) {
        entered = true;
        const kess_color from = base_color(x - 1, y - 1), to = base_color(x + 1, y + 1);
        // The upper half of band A is drawn unless the upper-right room is known and the link
        // above or to the right is open (0).
        const bool first = !(ur && (above == 0 || right == 0));
        if (first) {
          b.DrawLine(X1, T, X1 + h, Y1, wall_white);
          b.DrawLine(X + 2, T, X1 + h, Y, wall_white);
          b.DrawLine(X + 3, T, X1 + h, Y - 1, wall_white);
          b.DrawLine(X + 3, T - 1, X1 + h + 1, Y - 1, wall_white);
          for (int k = 0; k < h; k++) b.DrawGradientLine(X, T + k, X1 + h - k, Y + 2, from, to);
        }
        const bool second = !(ll && (below == 0 || left == 0));
        if (second) {
          b.DrawLine(X1 - h, Y1, X1, Y + h + 1, wall_white);
          b.DrawLine(X1 - h, Y + 2, X, Y + h + 1, wall_white);
          b.DrawLine(X1 - h, Y + 3, X - 1, Y + h + 1, wall_white);
          b.DrawLine(X1 - h - 1, Y + 3, X - 1, Y + h + 2, wall_white);
          for (int k = 0; k < h; k++) b.DrawGradientLine(X1 - h + k, Y, X + 2, Y + h + 1 - k, from, to);
          // A door mark is drawn only when both halves of the band are drawn.
          if (first && (a == 2 || a == 3)) {
            b.DrawLine(X + q, Y1 - q + 1, X1 - q + 1, Y + q, door_color(a));
            b.DrawLine(X1 + q, Y1 - q + 1, X1 - q + 1, Y + q + 1, door_color(a));
          }
        }
      }
      // Band B joins the upper-right and lower-left rooms.
      if (bv != 4 && (ur || ll)) {
        entered = true;
        const kess_color from = base_color(x - 1, y + 1), to = base_color(x + 1, y - 1);
        const bool first = !(ul && (above == 0 || left == 0));
        if (first) {
          b.DrawLine(X1 - h, Y1, X1, T, wall_white);
          b.DrawLine(X1 - h, Y, X, T, wall_white);
          b.DrawLine(X1 - h, Y - 1, X - 1, T, wall_white);
          b.DrawLine(X1 - h - 1, Y - 1, X - 1, T - 1, wall_white);
          for (int k = 0; k < h; k++) b.DrawGradientLine(X1 - h + k, Y + 2, X + 2, T + k, from, to);
        }
        const bool second = !(lr && (below == 0 || right == 0));
        if (second) {
          b.DrawLine(X1, Y + h + 1, X1 + h, Y1, wall_white);
          b.DrawLine(X + 2, Y + h + 1, X1 + h, Y + 2, wall_white);
          b.DrawLine(X + 3, Y + h + 1, X1 + h, Y + 3, wall_white);
          b.DrawLine(X + 3, Y + h + 2, X1 + h + 1, Y + 3, wall_white);
          for (int k = 0; k < h; k++) b.DrawGradientLine(X, Y + h + 1 - k, X1 + h - k, Y, from, to);
          if (first && (bv == 2 || bv == 3)) {
            b.DrawLine(X1 - q + 1, Y1 - q + 1, X + q, Y + q, door_color(bv));
            b.DrawLine(X1 - q + 1, Y1 - q, X1 + q, Y + q, door_color(bv));
          }
        }
      }
      // A corner that carries a diagonal band gets no straight wall ends.
      if (entered) continue;
      // Straight wall ends continue the wall lines of the links into the corner.
      if (y > 0 && above) {
        b.DrawLine(X, T, X, Y1, wall_white);
        b.DrawLine(X1, T - 1, X1, Y + 2, wall_white);
        b.DrawLine(X + 2, T, X + 2, Y1, wall_white);
      }
      if (y < 22 && below) {
        b.DrawLine(X, Y1, X, Y + h + 1, wall_white);
        b.DrawLine(X1, Y, X1, Y + h + 2, wall_white);
        b.DrawLine(X + 2, Y1, X + 2, Y + h + 1, wall_white);
      }
      if (x > 0 && left) {
        b.DrawLine(X1 - h, Y, X1, Y, wall_white);
        b.DrawLine(X1 - h - 1, Y1, X + 2, Y1, wall_white);
        b.DrawLine(X1 - h, Y + 2, X1, Y + 2, wall_white);
      }
      if (x < 22 && right) {
        b.DrawLine(X1, Y, X1 + h, Y, wall_white);
        b.DrawLine(X, Y1, X1 + h + 1, Y1, wall_white);
        b.DrawLine(X1, Y + 2, X1 + h, Y + 2, wall_white);
      }
    }
  }
}

// ---------------------------------------------------------------- roads

// A straight road at the link (x, y) between rooms (x1, y1) and (x2, y2):
// left to right, or with `vertical` top to bottom.
void kess_automap_renderer::draw_straight_road(int x1, int y1, int x2, int y2, bool vertical) {
  // A road is paved only when both rooms have feature bit 2. The pattern seed comes from both
  // rooms' seeds; the vertical case doubles the first one, so the same two rooms give different
  // noise across and down. Example: c = 9 and x = 2 give xc = 23, so a horizontal road runs from
  // 14 to 31.
  const int c = cell_size, h = c / 2;
  const int x = (x1 + x2) / 2, y = (y1 + y2) / 2;
  kess_bitmap& b = *map_bitmap;
  const bool paved = (grid[x1][y1].features & grid[x2][y2].features & 2) != 0;
  pattern.seed(vertical ? grid[x2][y2].seed ^ (grid[x1][y1].seed * 2) : grid[x2][y2].seed ^ grid[x1][y1].seed);
  const int xc = c * x + 1 + h, yc = c * y + 1 + h;
  // Along is the road's direction, across the other axis.
  const int centre = vertical ? xc : yc;
  const int start = (vertical ? yc : xc) - c, end = (vertical ? yc : xc) + c - 1;
  auto pixel = [&](int along, int across, const kess_color& colour) {
    if (vertical)
      b.DrawPixel(across, along, colour);
    else
      b.DrawPixel(along, across, colour);
  };
  road_wobble w;
  // A paved road is a dark core with a light pixel on each side, shifted by the wobble, plus a cap
  // past the end. An unpaved road is one dark pixel. It stays on the centre for two pixels at each
  // end so it meets the rooms there, and a pixel is skipped where bits 4..7 of rnd are all 0.
  if (paved) {
    if (!vertical) pixel(start - 1, centre, road_dark);
    for (int at = start; at <= end; at++) {
      const int off = centre + 1 - w.o;
      pixel(at, off - 1, road_light);
      pixel(at, off + 1, road_light);
      pixel(at, off, road_dark);
      w.update(pattern);
    }
    pixel(end + 1, centre - 1, road_light);
    pixel(end + 1, centre + 1, road_light);
    pixel(end + 1, centre, road_dark);
    pixel(end + 2, centre, road_dark);
  } else {
    for (int at = start; at <= end; at++) {
      const int off = at <= start + 1 || at >= end - 1 ? centre : centre + 1 - w.o;
      if (pattern.rnd() & 0xF0) pixel(at, off, road_dark);
      w.update(pattern);
    }
  }
}

// A diagonal road at the corner (x, y): rising "/" from the lower-left room
// to the upper-right one, or falling "\" from the upper-left to the lower-right.
void kess_automap_renderer::draw_diagonal_road(int x, int y, bool rising) {
  // The seed always comes from the lower-left and upper-right rooms, whichever way the road leans.
  // The stepped line starts at the bottom end and takes 2c steps of one pixel up and one pixel
  // across. On each step a random bit adds a second pixel either above or beside, giving a ragged
  // line two pixels wide.
  const int c = cell_size, h = c / 2;
  kess_bitmap& b = *map_bitmap;
  const automap_cell &from = rising ? grid[x - 1][y + 1] : grid[x - 1][y - 1],
                     &to = rising ? grid[x + 1][y - 1] : grid[x + 1][y + 1];
  const bool paved = (from.features & to.features & 2) != 0;
  pattern.seed(grid[x - 1][y + 1].seed ^ (grid[x + 1][y - 1].seed * 2));
  const int xc = c * x + 1 + h, yc = c * y + 1 + h;
  const int dir = rising ? 1 : -1;  // the x step of the stepped line
  if (paved) {
    if (rising) {
      b.DrawLine(xc - c - 1, yc + c, xc + c, yc - c - 1, road_light);
      b.DrawLine(xc - c, yc + c + 1, xc + c + 1, yc - c, road_light);
    } else {
      b.DrawLine(xc + c + 1, yc + c, xc - c, yc - c - 1, road_light);
      b.DrawLine(xc + c, yc + c + 1, xc - 1 - c, yc - c, road_light);
    }
  }
  int px = rising ? xc - c : xc + c, py = yc + c;
  for (int i = 0; i < 2 * c; i++) {
    if (pattern.rnd() & 1)
      b.DrawPixel(px, py - 1, road_dark);
    else
      b.DrawPixel(px + dir, py, road_dark);
    b.DrawPixel(px, py, road_dark);
    px += dir;
    py--;
  }
  b.DrawPixel(rising ? xc + c : xc - c, yc - c, road_dark);
}

void kess_automap_renderer::redraw_draw_roads() {
  // A room carries roads when it is known and has feature bit 2 or 4; the paving test above needs
  // bit 2 on both rooms.
  auto road_room = [&](int x, int y) { return known(x, y) && (grid[x][y].features & 6); };
  // A link of value 4 blocks the road in every direction.
  for (int x = 2; x <= 20; x += 2)
    for (int y = 1; y <= 21; y += 2)
      if (grid[x][y].link != 4 && road_room(x - 1, y) && road_room(x + 1, y)) draw_straight_road(x - 1, y, x + 1, y, false);
  for (int x = 1; x <= 21; x += 2)
    for (int y = 2; y <= 20; y += 2)
      if (grid[x][y].link != 4 && road_room(x, y - 1) && road_room(x, y + 1)) draw_straight_road(x, y - 1, x, y + 1, true);
  for (int x = 2; x <= 20; x += 2) {
    for (int y = 2; y <= 20; y += 2) {
      if ((grid[x][y].link & 63) != 4 && road_room(x - 1, y + 1) && road_room(x + 1, y - 1))
        draw_diagonal_road(x, y, true);
      if (((grid[x][y].link >> 16) & 63) != 4 && road_room(x - 1, y - 1) && road_room(x + 1, y + 1))
        draw_diagonal_road(x, y, false);
    }
  }
}

// ---------------------------------------------------------------- markers and walls

void kess_automap_renderer::redraw_room_flags() {
  // Feature bit 1 draws a star and skips the other marks. Bits 8 and 16 draw chevrons near the top
  // and bottom edges, repeated on rows 2 and 3 so they are two pixels thick; t = c / 3 sets their
  // size.
  const int c = cell_size, h = c / 2, t = c / 3;
  kess_bitmap& b = *map_bitmap;
  for (int x = 1; x <= 21; x += 2) {
    for (int y = 1; y <= 21; y += 2) {
      if (!known(x, y)) continue;
      const int f = grid[x][y].features, xc = c * x + h + 1, yc = c * y + 1 + h;
      if (f & 1) {
        // An eight-pointed star drawn in steps of 135 degrees.
        const int r = c - 2;
        // 8 steps of 135 degrees make 1080 degrees, three full turns, so the eighth point lands
        // back on the start (xc, yc - r).
        const double phi = 2.3561944901925;
        int px = xc, py = yc - r;
        for (int k = 1; k <= 8; k++) {
          const int nx = xc - static_cast<int>(r * std::sin(k * phi));
          const int ny = yc - static_cast<int>(r * std::cos(k * phi));
          b.DrawLine(px, py, nx, ny, kess_BLACK);
          px = nx;
          py = ny;
        }
        continue;
      }
      for (int row = 2; row <= 3; row++) {
        if (f & 8) {
          b.DrawLine(xc, yc - c + row, xc - t, yc - c + row + t, kess_BLACK);
          b.DrawLine(xc, yc - c + row, xc + t, yc - c + row + t, kess_BLACK);
        }
        if (f & 16) {
          b.DrawLine(xc, yc + c - row, xc - t, yc + c - row - t, kess_BLACK);
          b.DrawLine(xc, yc + c - row, xc + t, yc + c - row - t, kess_BLACK);
        }
      }
    }
  }
}

// Horizontal links sit at odd x and even y, vertical ones at even x and odd y. Value 4 becomes a
// three-line white wall; 2 or 3 becomes a single door line in the middle.
void kess_automap_renderer::redraw_walls() {
  const int c = cell_size, h = c / 2;
  kess_bitmap& b = *map_bitmap;
  for (int x = 1; x <= 21; x += 2) {
    for (int y = 0; y <= 22; y += 2) {
      const int v = grid[x][y].link, cx = c * x, cy = c * y;
      if (v == 4) {
        b.DrawLine(cx + 1, cy + h, cx + c, cy + h, wall_white);
        b.DrawLine(cx, cy + h + 1, cx + c + 1, cy + h + 1, wall_white);
        b.DrawLine(cx + 1, cy + h + 2, cx + c, cy + h + 2, wall_white);
      } else if (v == 2 || v == 3) {
        b.DrawLine(cx + 1, cy + h + 1, cx + c, cy + h + 1, door_color(v));
      }
    }
  }
  for (int x = 0; x <= 22; x += 2) {
    for (int y = 1; y <= 21; y += 2) {
      const int v = grid[x][y].link, cx = c * x, cy = c * y;
      if (v == 4) {
        b.DrawLine(cx + h, cy + 1, cx + h, cy + c, wall_white);
        b.DrawLine(cx + h + 1, cy, cx + h + 1, cy + c + 1, wall_white);
        b.DrawLine(cx + h + 2, cy + 1, cx + h + 2, cy + c, wall_white);
      } else if (v == 2 || v == 3) {
        b.DrawLine(cx + h + 1, cy + 1, cx + h + 1, cy + c, door_color(v));
      }
    }
  }
}

// ---------------------------------------------------------------- the view

void kess_automap_renderer::repaint_dc(kess_bitmap& view) {
  // Nothing is drawn while logged out. During a step the zoom squares replace the map; otherwise
  // the bitmap is placed so that its centre, moved by scroll_x and scroll_y, lands at the view
  // centre m.
  view.Clear(kess_BLACK);
  if (!logged_in()) return;
  const int c = cell_size, v = view_size, m = v / 2;
  if (step_counter) {
    // The zoom: three nested white squares of step_counter cells' half side.
    const int a = c * step_counter;
    for (int i = 0; i < 3; i++) {
      const int b = m - a + i, e = m + a - i;
      view.DrawLine(b, b, e, b, kess_WHITE);
      view.DrawLine(b, b, b, e, kess_WHITE);
      view.DrawLine(b, e, e + 1, e, kess_WHITE);
      view.DrawLine(e, b, e, e + 1, kess_WHITE);
    }
    return;
  }
  view.DrawBitmapIgnoreAlpha(*map_bitmap, m - map_size / 2 - scroll_x - 1, m - map_size / 2 - scroll_y - 1);

  // The player's marker, in a colour that stands out from the room's terrain.
  kess_color marker = kess_WHITE;
  // Room (11, 11) lies under the centre marker. Each channel of its base colour above 175 becomes
  // 0 and any other becomes 255, e.g. (200, 100, 50) gives (0, 255, 255). The diamond is drawn at
  // radius h and h - 1.
  if (known(11, 11)) {
    const kess_color base = base_color(11, 11);
    marker = kess_color(base.red <= 175 ? 255 : 0, base.green <= 175 ? 255 : 0, base.blue <= 175 ? 255 : 0);
  }
  for (int r = c / 2; r >= c / 2 - 1; r--) {
    view.DrawLine(m, m - r, m + r, m, marker);
    view.DrawLine(m + r, m, m, m + r, marker);
    view.DrawLine(m, m + r, m - r, m, marker);
    view.DrawLine(m - r, m, m, m - r, marker);
  }
  // Exit arrows show only while the pointer is inside.
  if (!mouse_inside) return;

  struct arrow {
    const char* label;
    int x, y, angle, size, sector, exit;
  };
  // a is 41% of the view. bd is about a divided by the square root of 2, so the diagonal arrows
  // sit on the same circle. Example: v = 250 gives a = 102, bd = 72, s1 = 20 and s2 = 25. The
  // sector numbers are matched against hover_sector.
  const int a = 41 * v / 100, s1 = 20 * v / 250, bd = a * 71 / 100, s2 = v / 10;
  const arrow arrows[] = {
      {"N", m, m - a, 0, s1, 7, AUTOMAP_EXIT_NORTH},
      {"S", m, m + a, 180, s1, 3, AUTOMAP_EXIT_SOUTH},
      {"E", m + a, m, 90, s1, 1, AUTOMAP_EXIT_EAST},
      {"W", m - a, m, 270, s1, 5, AUTOMAP_EXIT_WEST},
      {"D", 92 * v / 100, 92 * v / 100, 180, s1, 9, AUTOMAP_EXIT_DOWN},
      {"U", 92 * v / 100, 8 * v / 100, 0, s1, 10, AUTOMAP_EXIT_UP},
      {"NW", m - bd, m - bd, -45, s2, 6, AUTOMAP_EXIT_NORTHWEST},
      {"NE", m + bd, m - bd, 45, s2, 8, AUTOMAP_EXIT_NORTHEAST},
      {"SW", m - bd, m + bd, -135, s2, 4, AUTOMAP_EXIT_SOUTHWEST},
      {"SE", m + bd, m + bd, 135, s2, 2, AUTOMAP_EXIT_SOUTHEAST},
  };
  int w1 = 0, h1 = 0, w2 = 0, h2 = 0;
  if (global_font) {
    global_font->GetTextSize("W", &w1, &h1);
    global_font->GetTextSize("NW", &w2, &h2);
  }
  // The first six labels have one letter and are centred with the metrics of W; the rest use those
  // of NW.
  for (int i = 0; i < 10; i++) {
    const arrow& r = arrows[i];
    draw_exit_arrow(view, r.x, r.y, (i < 6 ? w1 : w2) / 2, (i < 6 ? h1 : h2) / 2, r.angle, r.size,
                    hover_sector == r.sector, (exit_mask & r.exit) != 0, r.label);
  }
}

void kess_automap_renderer::draw_exit_arrow(kess_bitmap& b, int x, int y, int half_w, int half_h, int angle, int size,
                                            int hovered, int exit_present, const char* label) {
  // A present exit has a white outline and text with a green fill, brighter under the pointer. An
  // absent one is grey, with a reddish fill and white text under the pointer.
  kess_color outline(96, 96, 96), fill(32, 32, 32), text(96, 96, 96);
  if (exit_present) {
    outline = text = kess_color(255, 255, 255);
    fill = hovered ? kess_color(64, 160, 64) : kess_color(32, 64, 32);
  } else if (hovered) {
    outline = kess_color(128, 128, 128);
    fill = kess_color(64, 32, 32);
    text = kess_color(255, 255, 255);
  }
  draw_arrow(b, x, y, angle, size, outline, fill);
  if (global_font) b.RenderTextTransparent(global_font, label, x - half_w, y - half_h, text);
}

void kess_automap_renderer::draw_arrow(kess_bitmap& b, int x, int y, int angle, int size, const kess_color& outline,
                                       const kess_color& fill) {
  // size / 4 is an integer division, so 20 and 22 both give q = 5. At angle 0, u points right and
  // v down, which puts the tip at (0, -4q), pointing up; 90 rotates it to point right.
  const double q = size / 4, theta = angle * 3.1415926536 / 180;
  auto rnd = [](double t) { return static_cast<int>(std::floor(t + 0.5)); };
  const int ux = rnd(q * std::cos(theta)), uy = rnd(q * std::sin(theta));
  const int vx = rnd(-q * std::sin(theta)), vy = rnd(q * std::cos(theta));
  // Tip, right barb, right shoulder, right foot, left foot, left shoulder, left barb.
  wxPoint p[7] = {{-4 * vx, -4 * vy},           {4 * ux, 4 * uy},   {2 * ux, 2 * uy},   {2 * ux + 3 * vx, 2 * uy + 3 * vy},
                  {3 * vx - 2 * ux, 3 * vy - 2 * uy}, {-2 * ux, -2 * uy}, {-4 * ux, -4 * uy}};
  // Each edge is drawn in black at the eight one-pixel offsets, and the filled polygon is drawn
  // over them, leaving a black halo.
  for (int i = 0; i < 7; i++) {
    const wxPoint& from = p[i];
    const wxPoint& to = p[(i + 1) % 7];
    for (int dx = -1; dx <= 1; dx++)
      for (int dy = -1; dy <= 1; dy++)
        if (dx || dy) b.DrawLine(x + from.x + dx, y + from.y + dy, x + to.x + dx, y + to.y + dy, kess_BLACK);
  }
  b.DrawPolygon(7, p, x, y, outline, fill);
}

// ---------------------------------------------------------------- mouse and focus

void kess_automap_renderer::mouse_event_handler(wxMouseEvent& event) {
  // The pointer is followed also while logged out, so that arrows never show
  // for a pointer that has gone.
  const bool entering = event.Entering(), leaving = event.Leaving();
  // Entering or leaving resets the hover sector and repaints, so the arrows appear or vanish at
  // once.
  if (entering || leaving) {
    mouse_inside = entering ? 1 : 0;
    hover_sector = 0;
    repaint();
  }
  // While logged out, clicks and hovering do nothing.
  if (leaving || !logged_in()) return;
  const int sector = calc_mouseover_sector(event.GetX(), event.GetY());
  // A left click sends the sector's walking command; a null command sends nothing.
  if (event.LeftDown()) {
    if (const char* command = kess_automap_sector_command(sector)) send_walk(command);
  }
  // Repaints only when the hovered sector changes.
  if (sector != hover_sector) {
    hover_sector = sector;
    repaint();
  }
}

void kess_automap_renderer::focus_handler(wxFocusEvent& event) {
  if (!transfer_focus_main(this)) event.Skip();
}
