// The automap's map view: the map bitmap drawn from a small known grid, the
// composed view (offset, marker, zoom squares, exit arrows) and the sizes,
// checked at a few pixels.
#include <gtest/gtest.h>

#include <string>

#include "automap_message.h"
#include "bitmap_pixel.h"
#include "frame_ticks.h"
#include "character_config.h"
#include "gui_test.h"
#include "kess_automap_renderer.h"
#include "kess_font.h"
#include "kess_mw.h"
#include "sound/audio_test_output.h"
#include "tconfig.h"
#include "temp_home.h"

namespace {

const kess_color road_dark(92, 51, 23);
const kess_color green(0, 255, 0);
const kess_color green_dark(0, 216, 0);
// A pixel inside the player's room at cell size 11.
constexpr int c_room_probe = 118;

class AutomapRenderer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!global_font) kess_create_shared_fonts();
    TConfig::Instance()->current_char_cfg = &record;
    kess_test::use_test_game_server(1);
    frame = new kess_mw("Embermoor", wxDefaultPosition, wxSize(984, 728));
    frame->update_timer.Stop();
    frame->login_state = 2;
    renderer = new kess_automap_renderer(frame, wxID_ANY, "test map");
    renderer->SetSize(0, 0, renderer->view_size, renderer->view_size);
  }
  void TearDown() override {
    renderer->Destroy();
    frame->login_state = 0;
    frame->Destroy();
    kess_test::pump_events(20);
    TConfig::Instance()->current_char_cfg = nullptr;
    kess_test::use_built_game_host();
  }
  void show(const std::string& text) { renderer->parse_socket_data(text.c_str(), static_cast<int>(text.size())); }
  kess_color map_pixel(int x, int y) {
    kess_color c;
    int alpha = 0;
    EXPECT_TRUE(renderer->map_bitmap->ReadPixel(x, y, &c, &alpha)) << x << ", " << y;
    return c;
  }
  kess_bitmap view() {
    kess_bitmap v(renderer->view_size, renderer->view_size);
    renderer->repaint_dc(v);
    return v;
  }
  // How many pixels of a rectangle have the colour.
  int count(int x1, int y1, int x2, int y2, const kess_color& colour) {
    int n = 0;
    for (int x = x1; x <= x2; x++)
      for (int y = y1; y <= y2; y++) n += map_pixel(x, y) == colour;
    return n;
  }

  kess_test::temp_home home;
  character_config record;
  kess_mw* frame = nullptr;
  kess_automap_renderer* renderer = nullptr;
};

TEST_F(AutomapRenderer, SizesFollowTheSettingWithinBounds) {
  EXPECT_EQ(renderer->cell_size, 11);
  EXPECT_EQ(renderer->view_size, 201);
  EXPECT_EQ(renderer->map_size, 253);
  EXPECT_EQ(renderer->map_bitmap->GetWidth(), 254);
  renderer->set_size(15);
  EXPECT_EQ(renderer->view_size, 273);
  EXPECT_EQ(record.automap_size, 15);
  renderer->set_size(10);  // made odd
  EXPECT_EQ(renderer->cell_size, 11);
  renderer->set_size(400);
  EXPECT_EQ(renderer->cell_size, 41);
  EXPECT_EQ(record.automap_size, 41);
  renderer->incr_size();
  EXPECT_EQ(renderer->cell_size, 41);
  renderer->set_size(7);
  renderer->decr_size();
  renderer->decr_size();
  EXPECT_EQ(renderer->cell_size, 5);
  EXPECT_EQ(record.automap_size, 5);

  record.automap_size = 400;  // a setting the settings file allows
  kess_automap_renderer big(frame, wxID_ANY, "big");
  EXPECT_EQ(big.cell_size, 41);
  EXPECT_EQ(record.automap_size, 41);
  EXPECT_EQ(big.map_bitmap->GetWidth(), 41 * 23 + 1);
}

TEST_F(AutomapRenderer, RoomsWallsDoorsAndRoads) {
  kess_test::automap_message m;
  m.room(1, 1, 3, 0, 7);                                  // lone green room
  m.room(11, 11, 1, 0, 9).room(11, 13, 1, 0, 4);          // wall between them
  m.vertical_link(11, 12, 4).horizontal_link(12, 11, 3);  // red door east of the player
  m.room(13, 11, 1, 2, 5).room(15, 11, 1, 2, 6);          // paved road
  m.room(13, 15, 1, 2, 5).room(15, 15, 1, 4, 6);          // path
  m.room(13, 19, 1, 1, 5).room(15, 19, 1, 1, 6);          // stars, no road
  m.room(17, 11, 1, 2, 5).horizontal_link(16, 11, 4);     // wall across a road
  show(m.text());
  const int c = 11;

  // The lone room: base colour or its speckles inside, black beyond its blends.
  for (int p : {9, 15, 20, 25}) {
    const kess_color got = map_pixel(p, p);
    EXPECT_TRUE(got == green || got == green_dark) << p;
  }
  EXPECT_EQ(map_pixel(40, 40), kess_BLACK);

  // Wall (three white lines) and the red door.
  EXPECT_EQ(map_pixel(c * 11 + 6, c * 12 + 6), kess_WHITE);
  EXPECT_EQ(map_pixel(c * 11 + 6, c * 12 + 5), kess_WHITE);
  EXPECT_EQ(map_pixel(c * 11 + 6, c * 12 + 7), kess_WHITE);
  EXPECT_EQ(map_pixel(c * 12 + 6, c * 11 + 6), kess_color(192, 0, 0));

  // Roads: a paved road has its dark end pixels, a path none, stars none.
  const int xc = c * 14 + 6, yc = c * 11 + 6;
  EXPECT_EQ(map_pixel(xc - c - 1, yc), road_dark);
  EXPECT_EQ(map_pixel(xc + c + 1, yc), road_dark);
  EXPECT_GT(count(xc - c, yc - 2, xc + c - 1, yc + 2, road_dark), 2 * c - 4);
  const int path_y = c * 15 + 6;
  EXPECT_NE(map_pixel(xc - c - 1, path_y), road_dark);
  EXPECT_GT(count(xc - c, path_y - 2, xc + c - 1, path_y + 2, road_dark), c);
  EXPECT_EQ(count(xc - c, c * 19 + 4, xc + c - 1, c * 19 + 8, road_dark), 0);
  EXPECT_EQ(count(c * 16, yc - 2, c * 16 + 14, yc + 2, road_dark), 0);
  EXPECT_EQ(map_pixel(c * 16 + 6, yc), kess_WHITE);
  // The star's first point.
  EXPECT_EQ(map_pixel(c * 13 + 6, c * 19 + 6 - (c - 2)), kess_BLACK);

  // The same seeds draw the same texture again.
  std::vector<kess_color> before;
  for (int p = 8; p < 27; p++) before.push_back(map_pixel(p, 30 - p));
  show(m.text());
  for (int p = 8; p < 27; p++) EXPECT_EQ(map_pixel(p, 30 - p), before[p - 8]) << p;
}

TEST_F(AutomapRenderer, DiagonalPassageDrawsItsBandInsteadOfWallEnds) {
  const int c = 11, h = 5, X = c * 12 + h, Y = c * 10 + h;
  kess_test::automap_message m;
  m.room(13, 9, 3, 0, 7).room(11, 11, 3, 0, 8).vertical_link(11, 10, 4);
  const int band_edge[2] = {X + 3 - h, Y - 2};  // the white edge cutting the upper-left corner
  const int wall_end[2] = {X + 2, Y + 1};       // the wall on the left continued into the corner
  m.corner(12, 10, 4, 0);
  show(m.text());
  EXPECT_EQ(map_pixel(band_edge[0], band_edge[1]), kess_WHITE);
  EXPECT_NE(map_pixel(wall_end[0], wall_end[1]), kess_WHITE);
  m.corner(12, 10, 4, 4);
  show(m.text());
  EXPECT_NE(map_pixel(band_edge[0], band_edge[1]), kess_WHITE);
  EXPECT_EQ(map_pixel(wall_end[0], wall_end[1]), kess_WHITE);
}

TEST_F(AutomapRenderer, ViewShowsTheMapAtItsOffsetWithTheMarker) {
  kess_test::automap_message m;
  m.room(11, 11, 3, 0, 9);
  show(m.text('B'));  // moved east: the map starts shifted
  EXPECT_EQ(renderer->scroll_x, -22);
  const kess_color sample = map_pixel(c_room_probe, c_room_probe);
  kess_bitmap v = view();
  EXPECT_EQ(kess_test::pixel(v, c_room_probe - 27 + 22, c_room_probe - 27), sample);
  while (renderer->map_in_transition()) renderer->periodic_update();
  v = view();
  EXPECT_EQ(kess_test::pixel(v, c_room_probe - 27, c_room_probe - 27), sample);
  // Marker on green terrain: red and blue full, green off.
  EXPECT_EQ(kess_test::pixel(v, 100, 95), kess_color(255, 0, 255));
  EXPECT_EQ(kess_test::pixel(v, 100, 96), kess_color(255, 0, 255));

  renderer->step_counter = 3;  // zoom squares instead of the map
  v = view();
  EXPECT_EQ(kess_test::pixel(v, 67, 67), kess_WHITE);
  EXPECT_EQ(kess_test::pixel(v, 69, 120), kess_WHITE);
  EXPECT_EQ(kess_test::pixel(v, 100, 100), kess_BLACK);
  renderer->step_counter = 0;

  frame->login_state = 0;
  show(m.text());
  EXPECT_EQ(map_pixel(c_room_probe, c_room_probe), kess_BLACK);
  v = view();
  EXPECT_EQ(kess_test::pixel(v, 100, 95), kess_BLACK);
}

TEST_F(AutomapRenderer, ExitArrowsShowWhilePointerIsInside) {
  show(kess_test::automap_message().room(11, 11, 1, 0, 9).text());
  renderer->exit_mask = AUTOMAP_EXIT_NORTH | AUTOMAP_EXIT_UP;
  const kess_color map_only = kess_test::pixel(view(), 100, 8);
  renderer->mouse_inside = 1;
  struct Case {
    int hover;
    int x, y;
    kess_color fill;
  };
  // Inside each arrow's head, away from its letter.
  const Case cases[] = {
      {0, 100, 8, kess_color(32, 64, 32)},   {7, 100, 8, kess_color(64, 160, 64)},
      {0, 100, 192, kess_color(32, 32, 32)}, {3, 100, 192, kess_color(64, 32, 32)},
      {0, 184, 6, kess_color(32, 64, 32)},
  };
  for (const Case& c : cases) {
    renderer->hover_sector = c.hover;
    EXPECT_EQ(kess_test::pixel(view(), c.x, c.y), c.fill) << c.hover << " at " << c.x << ", " << c.y;
  }
  renderer->mouse_inside = 0;
  EXPECT_EQ(kess_test::pixel(view(), 100, 8), map_only);
}

TEST_F(AutomapRenderer, ArrowShape) {
  kess_bitmap b(200, 200);
  b.Clear(kess_color(1, 2, 3));
  renderer->draw_arrow(b, 100, 100, 0, 16, kess_WHITE, kess_color(10, 20, 30));
  EXPECT_EQ(kess_test::pixel(b, 100, 84), kess_WHITE);  // tip
  EXPECT_EQ(kess_test::pixel(b, 84, 100), kess_WHITE);  // barbs
  EXPECT_EQ(kess_test::pixel(b, 116, 100), kess_WHITE);
  EXPECT_EQ(kess_test::pixel(b, 100, 83), kess_BLACK);  // border beyond the tip
  EXPECT_EQ(kess_test::pixel(b, 100, 95), kess_color(10, 20, 30));
  EXPECT_EQ(kess_test::pixel(b, 100, 120), kess_color(1, 2, 3));
}

// A failed walk bumps with a sound; a walkfail that is ignored makes none.
TEST_F(AutomapRenderer, FailedWalkPlaysTheWallBump) {
  kess_test::audio_output output;
  show(kess_test::automap_message().room(11, 11, 3, 0, 9).text('A'));
  for (int i = 0; i < 1000 && renderer->animating; i++) renderer->periodic_update();
  ASSERT_EQ(renderer->map_in_transition(), 0);
  renderer->walk_fail("9", 1);
  EXPECT_EQ(output.pull_until_silent().size(), 0u);
  renderer->walk_fail("2", 1);
  EXPECT_EQ(output.pull_until_silent().size(), 661u);
  renderer->walk_fail("2", 1);  // still springing back
  EXPECT_EQ(output.pull_until_silent().size(), 0u);
}

}  // namespace
