// The automap's map state: decoder, queue, scroll animation and bump.
//
// Wire form of the "map" tag's data. Byte 0 is the scroll direction ("A".."H",
// anything else no scroll). Then five sections follow line by line, each line
// ended by a newline (runs of newlines end one line only):
//   1   12 lines of 11 bytes: vertical links (2k+1, 2m), byte - 64
//   2   11 lines of 12 bytes: horizontal links (2k, 2m+1), byte - 64
//   2a  12 lines of 12 bytes: corners (2k, 2m), byte & 63
//   2b  12 lines of 12 bytes: corners (2k, 2m), (byte & 63) << 16 added
//   3   11 lines of 11 groups of 4 bytes: rooms (2k+1, 2m+1): terrain,
//       features, seed and extra, each byte - 64
// and one optional trailer byte, the zoom mode ("A" counts up, "B" down).
// Bytes count as signed 8-bit values. A short line leaves the rest of its row
// at 0; surplus bytes are logged and skipped up to the newline.
#include "kess_automap_state.h"

#include <cstdlib>
#include <cstring>

#include "kess_debug_log.h"
#include "kess_random.h"
#include "kess_string.h"
#include "kess_thread.h"

namespace {

// Cursor over the message: every read is bounded by the end (or a NUL).
struct map_cursor {
  const char* p;
  const char* end;
  bool at_end() const { return p >= end || *p == 0; }
  bool at_newline() const { return !at_end() && *p == '\n'; }
  int value() const { return static_cast<signed char>(*p); }
};

enum section_kind { vertical_links, horizontal_links, corners_first, corners_second, rooms };

struct section_shape {
  section_kind kind;
  int lines;
  int items;
  const char* name;
};

const section_shape sections[] = {
    {vertical_links, 12, 11, "1"},  {horizontal_links, 11, 12, "2"}, {corners_first, 12, 12, "2a"},
    {corners_second, 12, 12, "2b"}, {rooms, 11, 11, "3"},
};

void store_item(automap_cell (&grid)[automap_grid_size][automap_grid_size], section_kind kind, int m, int k,
                map_cursor& at) {
  switch (kind) {
    case vertical_links: grid[2 * k + 1][2 * m].link = at.value() - 64; break;
    case horizontal_links: grid[2 * k][2 * m + 1].link = at.value() - 64; break;
    case corners_first: grid[2 * k][2 * m].link = at.value() & 63; break;
    case corners_second: grid[2 * k][2 * m].link |= (at.value() & 63) << 16; break;
    case rooms: {
      // Only the group's first byte may end the line; the other three are
      // values whatever they are, as far as the message goes.
      automap_cell& room = grid[2 * k + 1][2 * m + 1];
      int* fields[4] = {&room.terrain, &room.features, &room.seed, &room.extra};
      for (int i = 0; i < 4 && at.p < at.end; i++, at.p++) *fields[i] = at.value() - 64;
      return;
    }
  }
  at.p++;
}

// Decodes the sections; returns false when the message ended before the trailer.
bool decode_sections(automap_cell (&grid)[automap_grid_size][automap_grid_size], map_cursor& at) {
  for (const section_shape& s : sections) {
    for (int m = 0; m < s.lines; m++) {
      for (int k = 0; k < s.items && !at.at_end() && !at.at_newline(); k++) store_item(grid, s.kind, m, k, at);
      if (!at.at_newline()) {
        KESS_LOG(2, "Error in kess_automap_renderer::display_socket_data() - bogus char '%d' found in section %s.\n",
                 at.at_end() ? 0 : at.value(), s.name);
        while (!at.at_end() && !at.at_newline()) at.p++;
      }
      while (at.at_newline()) at.p++;
      if (at.at_end()) return false;
    }
  }
  return true;
}

// Moves an offset towards 0 by step without passing it.
int towards_zero(int value, int step) {
  if (value > 0) return value > step ? value - step : 0;
  if (value < 0) return -value > step ? value + step : 0;
  return 0;
}

// Scroll direction per letter "A".."H" (north, east, south, west, northeast,
// southeast, southwest, northwest), in cells, as the map must be shifted.
const int scroll_vectors[8][2] = {{0, 1}, {-1, 0}, {0, -1}, {1, 0}, {-1, 1}, {-1, -1}, {1, -1}, {1, 1}};

}  // namespace

kess_automap_state::kess_automap_state(int c)
    : step_speed(0),
      cell_size(0),
      view_size(0),
      map_size(0),
      animating(0),
      scroll_x(0),
      scroll_y(0),
      exit_mask(0),
      mouse_inside(0),
      hover_sector(0),
      step_mode(0),
      step_counter(0),
      grid{},
      queue(nullptr),
      queue_tail(nullptr),
      queue_length(0) {
  apply_cell_size(c);
}

kess_automap_state::~kess_automap_state() { clear_queued_data(); }

void kess_automap_state::apply_cell_size(int c) {
  if (c < automap_min_cell_size) c = automap_min_cell_size;
  if (c > automap_max_cell_size) c = automap_max_cell_size;
  cell_size = c;
  view_size = c * 18 + 3;
  map_size = c * 23;
}

int kess_automap_state::map_in_transition() const { return scroll_x || scroll_y || step_counter ? 1 : 0; }

void kess_automap_state::display_socket_data(const char* data, int len) {
  if (!data || len < 0) return;
  if (map_in_transition()) {
    queue_socket_data(data, len);
  } else if (queue) {
    // Settled with maps still waiting: the new one goes behind them.
    queue_socket_data(data, len);
    dequeue_socket_data();
  } else {
    parse_socket_data(data, len);
  }
}

void kess_automap_state::queue_socket_data(const char* data, int len) {
  if (!data || len < 0) return;
  if (queue_length >= automap_queue_limit) {
    KESS_LOG(2, "Warning in kess_automap_renderer::queue_socket_data() - queue full, dropping the oldest map.\n");
    automap_queued_data* oldest = queue;
    queue = oldest->next;
    if (!queue) queue_tail = nullptr;
    queue_length--;
    delete oldest;
  }
  auto* item = new automap_queued_data;
  const int room = static_cast<int>(sizeof item->data) - 1;
  if (len > room) {
    KESS_LOG(2, "queue_socket_data() - automap too big, got len %d.\n", len);
    len = room;
  }
  std::memcpy(item->data, data, static_cast<size_t>(len));
  item->data[len] = 0;
  item->length = len;
  item->next = nullptr;
  if (queue_tail)
    queue_tail->next = item;
  else
    queue = item;
  queue_tail = item;
  queue_length++;
}

int kess_automap_state::dequeue_socket_data() {
  automap_queued_data* item = queue;
  if (!item) return 0;
  queue = item->next;
  if (!queue) queue_tail = nullptr;
  queue_length--;
  parse_socket_data(item->data, item->length);
  delete item;
  return 1;
}

void kess_automap_state::clear_queued_data() {
  while (queue) {
    automap_queued_data* next = queue->next;
    delete queue;
    queue = next;
  }
  queue_tail = nullptr;
  queue_length = 0;
}

int kess_automap_state::clear_map_data() {
  scroll_x = scroll_y = step_counter = 0;
  std::memset(grid, 0, sizeof grid);
  return automap_grid_size;
}

void kess_automap_state::parse_socket_data(const char* data, int len) {
  if (!data || len < 0) len = 0;
  clear_map_data();
  step_mode = 0;
  map_cursor at{data + (len > 0 ? 1 : 0), data + len};
  const int direction = len > 0 ? data[0] : 0;
  if (decode_sections(grid, at) && !at.at_end()) {
    step_mode = at.value() - 64;
    if (*at.p == 'A') step_counter = 1;
    if (*at.p == 'B') step_counter = 9;
  }
  redraw();
  if (direction >= 'A' && direction <= 'H') {
    scroll_x = 2 * cell_size * scroll_vectors[direction - 'A'][0];
    scroll_y = 2 * cell_size * scroll_vectors[direction - 'A'][1];
  }
}

void kess_automap_state::periodic_update() {
  if (!animating) return;
  int step = (cell_size + xrand(4)) / 4 + step_speed;
  if (step < 1) step = 1;
  scroll_x = towards_zero(scroll_x, step);
  scroll_y = towards_zero(scroll_y, step);
  if (step_counter) {
    if (step_mode == 2)
      step_counter--;
    else if (step_mode == 1)
      step_counter = step_counter <= 8 ? step_counter + 1 : 0;
  }
  repaint_view();
  if (map_in_transition()) return;
  if (queue) {
    dequeue_socket_data();
    if (queue_length >= 2)
      step_speed++;
    else if (queue_length == 1 && step_speed >= 2)
      step_speed--;
  } else {
    if (step_speed > 0) step_speed--;
    animating = 0;
  }
}

void kess_automap_state::walk_fail(const char* data, int len) {
  (void)len;
  int d = 0;
  if (!data || map_in_transition() || !is_int(data, &d) || d < 0 || d > 7) return;
  scroll_x = -2 * cell_size * scroll_vectors[d][0] / 3;
  scroll_y = -2 * cell_size * scroll_vectors[d][1] / 3;
  start_wall_bump();
  animating = 1;
}

void kess_automap_state::full_clear() {
  clear_map_data();
  clear_queued_data();
  redraw();
  step_speed = 0;
}

// ---------------------------------------------------------------- sectors

int kess_automap_sector(int x, int y, int view_size, int cell_size) {
  const int v = view_size, c = cell_size;
  if (x >= 84 * v / 100) {
    if (y >= 84 * v / 100) return 9;
    if (y <= 16 * v / 100) return 10;
  }
  const int dx = x - v / 2, dy = y - v / 2;
  if (dx >= -c - 1 && dx <= c + 1 && dy >= -c - 1 && dy <= c + 1) return 0;
  const int a = kess_calc_angle(dx, dy) + 22;
  return a > 359 ? 1 : a / 45 + 1;
}

const char* kess_automap_sector_command(int sector) {
  static const char* const commands[] = {nullptr,     "east",  "southeast", "south", "southwest", "west",
                                         "northwest", "north", "northeast", "down",  "up"};
  return sector >= 0 && sector <= 10 ? commands[sector] : nullptr;
}

// ---------------------------------------------------------------- colours

void kess_automap_terrain_colors(int terrain, kess_color& dark, kess_color& base, kess_color& bright) {
  // 0xRRGGBB; a 0 in the dark or bright table means "derived from the base".
  static const int base_table[35] = {
      0x404040, 0x606060, 0x805A22, 0x00FF00, 0x00C000, 0x008000, 0x004000, 0x406080, 0x60A060,
      0xF0F020, 0xC0C0C0, 0x808080, 0xF0F040, 0x805080, 0xF0F060, 0x409040, 0xF0F080, 0x20C040,
      0x000080, 0x00F0F0, 0x0020D0, 0x000060, 0x303030, 0x000000, 0xD8D8D8, 0xFF2000, 0x806060,
      0x404040, 0x907040, 0x20A060, 0xF0F0A0, 0xFFFFFF, 0x0010A0, 0x808080, 0x006000};
  struct own_colours {
    int type, dark, bright;
  };
  static const own_colours own[] = {{19, 0x00C0F0, 0x80FFFF}, {24, 0xC0FFFF, 0xD8FFFF}, {25, 0xE00000, 0xFFA000}};
  if (terrain < 0 || terrain > 34) terrain = 0;
  auto unpack = [](int rgb) { return kess_color((rgb >> 16) & 255, (rgb >> 8) & 255, rgb & 255); };
  base = unpack(base_table[terrain]);
  dark = kess_color(base.red * 85 / 100, base.green * 85 / 100, base.blue * 85 / 100);
  auto brighter = [](int v) { return v * 120 / 100 > 255 ? 255 : v * 120 / 100; };
  bright = kess_color(brighter(base.red), brighter(base.green), brighter(base.blue));
  for (const own_colours& o : own) {
    if (o.type != terrain) continue;
    dark = unpack(o.dark);
    bright = unpack(o.bright);
  }
}
