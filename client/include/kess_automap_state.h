// The automap's map state without a window: the "map" message decoder, the
// 23 by 23 cell grid it fills, the scroll animation that carries the old view
// over to the new one, the queue of maps that arrive during an animation, the
// bump of a failed walk, the mouse sectors of the view and the terrain colours.
//
// The map view (kess_automap_renderer) derives from this and supplies the
// three hooks: drawing the grid, repainting the view and the bump sound.
// GUI thread only.
#pragma once

#include "kess_color.h"

// One grid cell. Rooms (x and y odd) use terrain, features, seed and extra;
// every other cell is a passage or a corner and uses link.
struct automap_cell {
  int terrain;   // 0..34
  int features;  // 1 star, 2 paved road, 4 path, 8 up marker, 16 down marker
  int seed;      // 0: no room here; otherwise seeds the room's texture
  int extra;     // stored, not drawn
  int link;      // 0 none, 1..3 passage (gap, green, red), 4 wall; corners hold two
};

// One map waiting while an animation runs.
struct automap_queued_data {
  automap_queued_data* next;  // null at the tail
  char data[4080];            // at most 4079 bytes and a NUL
  int length;                 // bytes kept
};

constexpr int automap_grid_size = 23;
// Maps kept waiting at most; one more drops the oldest.
constexpr int automap_queue_limit = 64;
// Cell sizes in pixels. The upper bound keeps the map bitmap (23 cells and a
// pixel square) to a few megabytes.
constexpr int automap_min_cell_size = 5;
constexpr int automap_max_cell_size = 41;

// Exit bits of the "dirs" tag.
enum {
  AUTOMAP_EXIT_NORTH = 1,
  AUTOMAP_EXIT_NORTHEAST = 2,
  AUTOMAP_EXIT_EAST = 4,
  AUTOMAP_EXIT_SOUTHEAST = 8,
  AUTOMAP_EXIT_SOUTH = 16,
  AUTOMAP_EXIT_SOUTHWEST = 32,
  AUTOMAP_EXIT_WEST = 64,
  AUTOMAP_EXIT_NORTHWEST = 128,
  AUTOMAP_EXIT_UP = 256,
  AUTOMAP_EXIT_DOWN = 512,
};

class kess_automap_state {
 public:
  explicit kess_automap_state(int cell_size);
  virtual ~kess_automap_state();
  kess_automap_state(const kess_automap_state&) = delete;
  kess_automap_state& operator=(const kess_automap_state&) = delete;

  // The "map" tag: parsed at once when the map is settled and nothing waits,
  // otherwise queued behind the maps already waiting.
  void display_socket_data(const char* data, int len);
  // Appends a copy (at most 4079 bytes) to the queue.
  void queue_socket_data(const char* data, int len);
  // Parses the oldest queued map; 1 when there was one.
  int dequeue_socket_data();
  // 1 while the view still scrolls or zooms.
  int map_in_transition() const;
  // Decodes one message into the grid and starts its transition; never reads
  // past `len` bytes (nor past a NUL).
  void parse_socket_data(const char* data, int len);
  // One animation step; does nothing while not animating.
  void periodic_update();
  // The "walkfail" tag: the direction 0..7 as a number.
  void walk_fail(const char* data, int len);
  // Empties the grid and stops the transition; returns 23.
  int clear_map_data();
  void clear_queued_data();
  // Everything back to the start (on disconnect).
  void full_clear();
  int queued_count() const { return queue_length; }

  // Hooks of the view. redraw draws the grid and must leave `animating` 1 so
  // that the next step runs; the state alone only sets it.
  virtual void redraw() { animating = 1; }
  virtual void repaint_view() {}
  virtual void start_wall_bump() {}

  int step_speed;    // extra pixels per step while maps wait
  int cell_size;     // pixels per grid cell
  int view_size;     // 18 cells and 3 pixels
  int map_size;      // 23 cells
  int animating;     // 1 while the animation step must run
  int scroll_x;      // pixel offset of the map from rest; moves towards 0
  int scroll_y;
  int exit_mask;     // exits of the player's room (AUTOMAP_EXIT_*)
  int mouse_inside;  // 1 while the pointer is over the view
  int hover_sector;  // sector under the pointer, 0..10
  int step_mode;     // 0 none, 1 zoom counter counts up, 2 counts down
  int step_counter;  // 0 idle, else 1..9
  automap_cell grid[automap_grid_size][automap_grid_size];  // [x][y]

 protected:
  // Sets cell_size (bounded to 5..41) and the sizes derived from it.
  void apply_cell_size(int c);

 private:
  automap_queued_data* queue;  // oldest first
  automap_queued_data* queue_tail;
  int queue_length;
};

// The sector of a point of a view of side view_size: 0 the player's room,
// 1..8 the compass sectors clockwise from the right (east), 9 the bottom-right
// corner (down), 10 the top-right corner (up).
int kess_automap_sector(int x, int y, int view_size, int cell_size);
// The walking command of a sector, or null for sector 0 and unknown sectors.
const char* kess_automap_sector_command(int sector);
// The three colours of a terrain type; types outside 0..34 draw as type 0.
void kess_automap_terrain_colors(int terrain, kess_color& dark, kess_color& base, kess_color& bright);
