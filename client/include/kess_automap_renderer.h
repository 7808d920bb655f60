// kess_automap_renderer: the map view inside the automap panel.
//
// Draws the decoded grid once per map into its own bitmap (terrain tiles with
// blended edges and a speckle texture, roads, diagonal passages, walls, doors
// and markers) and composes the view from it on every repaint: the map at the
// scroll offset, the player's marker, the zoom squares, and while the pointer
// is over the view the ten exit arrows. A left click walks towards the sector
// under the pointer. GUI thread only.
#pragma once

#include <wx/event.h>

#include "kess_automap_state.h"
#include "kess_embedded_window.h"
#include "kess_random.h"

class kess_automap_renderer : public kess_embedded_window, public kess_automap_state {
 public:
  kess_automap_renderer(wxWindow* parent, int id, const wxString& name);
  ~kess_automap_renderer() override;

  // Sizes from cell_size (bounded to 5..41 and written back to the setting)
  // and a new, black map bitmap.
  void recalc_sizes();
  // The cell size n made odd; the menu's Big, Medium and Small give 15, 11, 7.
  void set_size(int n);
  void incr_size();
  void decr_size();

  // Draws the grid into the map bitmap (black while not logged in).
  void redraw() override;
  void repaint_view() override { repaint(); }
  void start_wall_bump() override;

  void repaint_dc(kess_bitmap& view) override;
  void resize(int) override {}

  void draw_arrow(kess_bitmap& b, int x, int y, int angle, int size, const kess_color& outline,
                  const kess_color& fill);
  void draw_exit_arrow(kess_bitmap& b, int x, int y, int half_w, int half_h, int angle, int size, int hovered,
                       int exit_present, const char* label);

  static void get_terrain_color(kess_color& dark, kess_color& base, kess_color& bright, int terrain) {
    kess_automap_terrain_colors(terrain, dark, base, bright);
  }
  int calc_mouseover_sector(int x, int y) const { return kess_automap_sector(x, y, view_size, cell_size); }

  kess_bitmap* map_bitmap;  // owned; map_size + 1 pixels square

 private:
  void redraw_draw_rooms();
  void redraw_draw_intersections();
  void redraw_draw_roads();
  void redraw_room_flags();
  void redraw_walls();
  void draw_straight_road(int x1, int y1, int x2, int y2, bool vertical);
  void draw_diagonal_road(int x, int y, bool rising);

  bool known(int x, int y) const;
  int link_at(int x, int y) const;
  kess_color base_color(int x, int y) const;

  void mouse_event_handler(wxMouseEvent& event);
  void focus_handler(wxFocusEvent& event);

  // Seeded per room and per road, so that every redraw draws the same texture.
  Random pattern;
};
